#!/usr/bin/env bash
# End to end, the preset and bank operations through the real window's preset menu: pick a preset of
# another bank, make a bank, make a preset in it, rename and delete that preset, rename and delete the
# bank; after every step the bank files on disk must hold what the window did. Menu items and dialog
# fields are found in the window description the application writes for scripted runs and clicked with
# the pointer; names are typed into the dialogs.
#
# Usage: presets_e2e.sh <application> <xdriver> <ui_probe.py>
# Exit 77 (skipped) when Xvfb or jackd cannot start here.
set -u
APP=$1
XDRIVER=$2
UI=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup presets
source "$(dirname "$0")/probe_lib.sh"

selector_text() { ui get text "${PRESET_SELECTOR[@]}"; }
# Types a name into the open dialog's field (its whole initial text is selected) and answers "OK".
answer_name()
{
    wait_field 5 focused True class=juce::TextEditor "name=$1" || fail "the '$1' field does not have the keyboard focus"
    "$XDRIVER" type "$2"
    wait_field 5 text "$2" class=juce::TextEditor "name=$1" || fail "the '$1' field shows '$(ui get text class=juce::TextEditor "name=$1")'"
    "$XDRIVER" key Return
}
# Answers the open confirmation with its first button (Return), after checking that button's text.
confirm()
{
    where class=juce::TextButton "text=$1" >/dev/null || fail "no '$1' button on the confirmation"
    "$XDRIVER" key Return
}
presets_of() { python3 -c 'import json,sys; print("|".join(p["Name"] for p in json.load(open(sys.argv[1]))["Programs"]))' "$BANKS/$1.bank"; }
name_of() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["Name"])' "$BANKS/$1.bank"; }
presets_are() { [ "$(presets_of "$1" 2>/dev/null)" = "$2" ]; }
expect_presets() { wait_for 10 presets_are "$1" "$2" || fail "$1.bank holds '$(presets_of "$1" 2>&1)', not '$2'"; }

start_app
wait_for 10 test -s "$DUMP" || fail "no window description under $ARDMOOR_TEST_PROBE"
ls "$BANKS" >"$WORK/banks.before"

step "pick the second preset of another bank from the menu"
SECOND=$(presets_of Brannock | cut -d'|' -f2)
menu Brannock "$SECOND"
wait_field 5 text "$SECOND" "${PRESET_SELECTOR[@]}" || fail "the selector shows '$(selector_text)', not '$SECOND'"

step "new bank"
menu "New Bank"
answer_name BankName "E2E Bank"
expect_presets "E2E Bank" "$SECOND"

step "new preset"
menu "New Preset"
answer_name PresetName "Crunch E2E"
expect_presets "E2E Bank" "$SECOND|Crunch E2E"
wait_field 5 text "Crunch E2E" "${PRESET_SELECTOR[@]}" || fail "the selector shows '$(selector_text)'"

step "rename the preset"
menu "Current preset" Rename
answer_name PresetName "Lead E2E"
expect_presets "E2E Bank" "$SECOND|Lead E2E"
wait_field 5 text "Lead E2E" "${PRESET_SELECTOR[@]}" || fail "the selector shows '$(selector_text)'"

step "delete the preset"
menu "Current preset" Delete
confirm OK
expect_presets "E2E Bank" "$SECOND"
wait_field 5 text "$SECOND" "${PRESET_SELECTOR[@]}" || fail "the selector shows '$(selector_text)'"

step "rename the bank"
menu "Current bank" Rename
answer_name BankName "Renamed E2E"
wait_for 10 test -f "$BANKS/Renamed E2E.bank" || fail "the renamed bank's file was not written"
[ ! -e "$BANKS/E2E Bank.bank" ] || fail "the old bank file is still there"
[ "$(name_of "Renamed E2E")" = "Renamed E2E" ] || fail "the bank file names '$(name_of "Renamed E2E")'"
expect_presets "Renamed E2E" "$SECOND"

step "delete the bank"
menu "Current bank" Delete
confirm Yes
wait_for 10 sh -c "[ ! -e '$BANKS/Renamed E2E.bank' ]" || fail "the deleted bank's file is still there"
ls "$BANKS" >"$WORK/banks.after"
diff "$WORK/banks.before" "$WORK/banks.after" >/dev/null || fail "the banks folder changed: $(diff "$WORK/banks.before" "$WORK/banks.after")"
# The preceding bank in the list (the last factory bank, since a new bank is listed last) is current now.
wait_for 5 ui at "${PRESET_SELECTOR[@]}" "text~ " || fail "the selector is empty"
presets_of Quarvel | tr '|' '\n' | grep -qxF "$(selector_text)" || fail "the selector shows '$(selector_text)', not a preset of Quarvel"
quit_with_save
echo "PASS"
