#!/usr/bin/env bash
# End to end, the header's "?" button: it copies the user guide installed with the build into the
# user's documents folder and hands that file to the desktop's opener. The opener here is an xdg-open of
# the test's own, first on PATH, that records the path it was given. Started once more with no opener on
# its PATH at all, the button says where the guide was put.
#
# Usage: manual_e2e.sh <application> <xdriver> <ui_probe.py>
# Exit 77 (skipped) when Xvfb or jackd cannot start here.
set -u
APP=$1
XDRIVER=$2
UI=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup manual
source "$(dirname "$0")/probe_lib.sh"
MANUAL="$HOME/Documents/QRV/Velmora/Ardmoor/Manual/QRV Velmora Ardmoor User Guide.pdf"
INSTALLED="$(dirname "$(readlink -f "$APP")")/Resources/Manual/QRV Velmora Ardmoor User Guide.pdf"
OPENED="$WORK/opened.txt"

[ -s "$INSTALLED" ] || fail "the build has no user guide at $INSTALLED"
mkdir -p "$WORK/bin"
cat >"$WORK/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\$1" >>"$OPENED"
SH
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"

start_app
wait_for 10 test -s "$DUMP" || fail "no window description under $ARDMOOR_TEST_PROBE"

step "\"?\" opens the user guide"
click_on class=juce::TextButton "text=?"
wait_for 10 test -s "$OPENED" || fail "the opener was not started$(ui at class=juce::TextButton 'text=OK' >/dev/null 2>&1 && echo ' (an alert shows)')"
[ "$(cat "$OPENED")" = "$MANUAL" ] || fail "the opener was given '$(cat "$OPENED")', not '$MANUAL'"
cmp -s "$MANUAL" "$INSTALLED" || fail "the user's copy differs from the installed guide"
[ "$(head -c 5 "$MANUAL")" = "%PDF-" ] || fail "the user guide is not a PDF"
ui at class=juce::TextButton "text=OK" >/dev/null 2>&1 && fail "an alert opened although the manual was found"

step "a second click opens the same copy again"
click_on class=juce::TextButton "text=?"
wait_for 10 sh -c "[ \$(wc -l <'$OPENED') -eq 2 ]" || fail "the second click did not start the opener"

quit_with_save

step "with no opener on the PATH, \"?\" says where the guide is"
rm -f "$MANUAL"
mkdir -p "$WORK/nothing"
REAL_APP=$APP
APP=$WORK/app-without-opener
printf '#!/bin/sh\nPATH=%s exec %s\n' "'$WORK/nothing'" "'$REAL_APP'" >"$APP"
chmod +x "$APP"
start_app
click_on class=juce::TextButton "text=?"
wait_for 10 ui at class=juce::TextEditor name=manualLocation || fail "no notice shows where the guide was put"
SHOWN=$(ui get text class=juce::TextEditor name=manualLocation)
[ "$SHOWN" = "$MANUAL" ] || fail "the notice names '$SHOWN', not '$MANUAL'"
cmp -s "$MANUAL" "$INSTALLED" || fail "the guide the notice names is not the installed one"
[ "$(wc -l <"$OPENED")" -eq 2 ] || fail "the test's opener was started although it is not on the PATH"
click_on class=juce::TextButton "text=OK"
wait_for 5 sh -c "! python3 '$UI' at '$DUMP' class=juce::TextEditor name=manualLocation" || fail "OK did not close the notice"

quit_with_save
echo "PASS"
