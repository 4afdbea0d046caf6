#!/usr/bin/env bash
# End to end, the preset and bank operations through the real window's preset menu: pick a preset of
# another bank, make a bank, make a preset in it, rename and delete that preset, rename and delete the
# bank; after every step the bank files on disk must hold what the window did. Menu items are found in
# the window description the application writes for scripted runs (ARDMOOR_TEST_PROBE) and clicked
# with the pointer: hovering a submenu's item opens it, as it does for a user.
#
# Usage: presets_e2e.sh <application> <xdriver> <ui_probe.py>
# Exit 77 (skipped) when Xvfb or jackd cannot start here.
set -u
APP=$1
XDRIVER=$2
UI=$3
TITLE="QRV Velmora - Ardmoor"

WORK=$(mktemp -d /tmp/ardmoor_presets_e2e.XXXXXX)
export HOME=$WORK/home
mkdir -p "$HOME"
export ARDMOOR_TEST_PROBE=$WORK/probe
DUMP=$ARDMOOR_TEST_PROBE/ui.jsonl
PIDS=()
cleanup()
{
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        kill "${PIDS[i]}" 2>/dev/null && wait "${PIDS[i]}" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT
skip() { echo "SKIP: $*"; exit 77; }
fail()
{
    echo "FAIL: $*"
    [ -f "$WORK/app.log" ] && tail -20 "$WORK/app.log"
    if [ -n "${E2E_EVIDENCE:-}" ]; then # a folder to keep a screenshot and the window description in
        mkdir -p "$E2E_EVIDENCE" && import -window root "$E2E_EVIDENCE/failure.png" 2>/dev/null
        cp "$DUMP" "$E2E_EVIDENCE/" 2>/dev/null
    fi
    exit 1
}
step() { echo "--- $*"; }
wait_for() # seconds, command...
{
    local limit=$(( $1 * 10 )); shift
    for ((t = 0; t < limit; t++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

for n in $(seq 191 240); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { DISPLAY_NUMBER=$n; break; }
done
[ -n "${DISPLAY_NUMBER:-}" ] || skip "no free X display"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
Xvfb :$DISPLAY_NUMBER -screen 0 1920x1080x24 -noreset >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
export DISPLAY=:$DISPLAY_NUMBER
wait_for 10 "$XDRIVER" atoms || skip "Xvfb did not start"
command -v jackd >/dev/null || skip "jackd is not installed"
export JACK_DEFAULT_SERVER=ardmoor_presets_$$
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$WORK/jackd.log" 2>&1 &
PIDS+=($!)
wait_for 10 jack_lsp || skip "jackd cannot start here: $(tail -2 "$WORK/jackd.log")"

start_app()
{
    "$APP" >>"$WORK/app.log" 2>&1 &
    APP_PID=$!
    PIDS+=($APP_PID)
    wait_for 90 "$XDRIVER" find "$TITLE" || fail "the main window did not appear"
    wait_for 60 sh -c "jack_lsp | grep -q '^JUCEJack:out_1$'" || fail "the application did not open the JACK device"
    wait_for 10 test -s "$DUMP" || fail "no window description under $ARDMOOR_TEST_PROBE"
    sleep 1
}

ui() { python3 "$UI" "$@"; }
# The centre of a component in the topmost window that shows one, waiting for it to appear.
where() { wait_for 5 ui at "$DUMP" "$@" && ui at "$DUMP" "$@"; }
# The preset selector is the first selector of the window (the routing selector comes after it).
selector_text() { ui get "$DUMP" text class=ComboBoxWithClickCallback; }

# Opens the preset menu and follows a path of item titles: submenus are opened by hovering their item,
# the last item is clicked.
menu()
{
    local at
    at=$(where class=ComboBoxWithClickCallback) || fail "no preset selector"
    "$XDRIVER" click $at
    while [ $# -gt 1 ]; do
        at=$(where "class~ItemComponent" "title=$1") || fail "no menu item '$1'"
        "$XDRIVER" hover $at
        shift
        where "class~ItemComponent" "title=$1" >/dev/null || fail "the submenu holding '$1' did not open"
    done
    at=$(where "class~ItemComponent" "title=$1" pressable=true) || fail "menu item '$1' is not there or disabled"
    "$XDRIVER" hover $at
    sleep 0.2
    "$XDRIVER" click $at
    wait_for 5 sh -c "! python3 '$UI' at '$DUMP' 'class~ItemComponent'" || fail "the menu did not close after '$1'"
}

# Answers the open name dialog with a new name: its field holds the whole initial text selected.
answer_name()
{
    wait_for 5 ui at "$DUMP" class=juce::TextEditor "name=$1" || fail "no '$1' field"
    sleep 0.3
    "$XDRIVER" type "$2"
    "$XDRIVER" key Return
}
confirm()
{
    where "class=juce::TextButton" "text=$1" >/dev/null || fail "no '$1' button on the confirmation"
    "$XDRIVER" key Return
}
bank_presets() { python3 -c 'import json,sys; print("|".join(p["Name"] for p in json.load(open(sys.argv[1]))["Programs"]))' "$1"; }
bank_name() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["Name"])' "$1"; }

BANKS="$HOME/Documents/QRV/Velmora/Ardmoor/Banks"
start_app

step "pick a preset of another bank from the menu"
FIRST=$(selector_text)
SECOND=$(bank_presets "$BANKS/Brannock.bank" | cut -d'|' -f2)
menu Brannock "$SECOND"
wait_for 5 sh -c "[ \"\$(python3 '$UI' get '$DUMP' text class=ComboBoxWithClickCallback)\" = '$SECOND' ]" \
    || fail "the selector shows '$(selector_text)', not '$SECOND' (was '$FIRST')"

step "new bank"
ls "$BANKS" >"$WORK/before"
menu "New Bank"
answer_name BankName "E2E Bank"
wait_for 10 test -f "$BANKS/E2E Bank.bank" || fail "the new bank's file was not written"
[ "$(bank_presets "$BANKS/E2E Bank.bank")" = "$SECOND" ] || fail "the new bank holds $(bank_presets "$BANKS/E2E Bank.bank")"

step "new preset"
menu "New Preset"
answer_name PresetName "Crunch E2E"
wait_for 10 sh -c "grep -q '\"Crunch E2E\"' '$BANKS/E2E Bank.bank'" || fail "the new preset did not reach the bank file"
[ "$(bank_presets "$BANKS/E2E Bank.bank")" = "$SECOND|Crunch E2E" ] || fail "bank file holds $(bank_presets "$BANKS/E2E Bank.bank")"

step "rename the preset"
menu "Current preset" Rename
answer_name PresetName "Lead E2E"
wait_for 10 sh -c "grep -q '\"Lead E2E\"' '$BANKS/E2E Bank.bank'" || fail "the renamed preset did not reach the bank file"
[ "$(bank_presets "$BANKS/E2E Bank.bank")" = "$SECOND|Lead E2E" ] || fail "bank file holds $(bank_presets "$BANKS/E2E Bank.bank")"
wait_for 5 sh -c "[ \"\$(python3 '$UI' get '$DUMP' text class=ComboBoxWithClickCallback)\" = 'Lead E2E' ]" \
    || fail "the selector shows '$(selector_text)'"

step "delete the preset"
menu "Current preset" Delete
confirm OK
wait_for 10 sh -c "! grep -q '\"Lead E2E\"' '$BANKS/E2E Bank.bank'" || fail "the deleted preset is still in the bank file"
[ "$(bank_presets "$BANKS/E2E Bank.bank")" = "$SECOND" ] || fail "bank file holds $(bank_presets "$BANKS/E2E Bank.bank")"

step "rename the bank"
menu "Current bank" Rename
answer_name BankName "Renamed E2E"
wait_for 10 test -f "$BANKS/Renamed E2E.bank" || fail "the renamed bank's file was not written"
[ ! -e "$BANKS/E2E Bank.bank" ] || fail "the old bank file is still there"
[ "$(bank_name "$BANKS/Renamed E2E.bank")" = "Renamed E2E" ] || fail "the bank file names $(bank_name "$BANKS/Renamed E2E.bank")"

step "delete the bank"
menu "Current bank" Delete
confirm Yes
wait_for 10 sh -c "[ ! -e '$BANKS/Renamed E2E.bank' ]" || fail "the deleted bank's file is still there"
ls "$BANKS" >"$WORK/after"
diff "$WORK/before" "$WORK/after" >/dev/null || fail "the banks folder changed: $(diff "$WORK/before" "$WORK/after")"
echo "PASS"
