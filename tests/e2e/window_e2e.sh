#!/usr/bin/env bash
# End to end, the main window as a player meets it, without a window manager:
# - once the input is unmuted, the floating "I/O Setup" button covers none of the header's controls;
# - with Num Lock on, ctrl + right button on a knob opens the knob's value editor;
# - "MIDI Learn" with no MIDI input open says that none is, and Escape closes it;
# - when "interface size" grows the window, the new area is never left white.
#
# Usage: window_e2e.sh <application> <xdriver> <ui_probe.py>
# Exit 77 (skipped) when Xvfb or jackd cannot start here.
set -u
APP=$1
XDRIVER=$2
UI=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup window
source "$(dirname "$0")/probe_lib.sh"

# "x y w h" of the matching component in the topmost window that shows one.
bounds_of()
{
    local x y w h
    x=$(field_of x "$@") && y=$(field_of y "$@") && w=$(field_of w "$@") && h=$(field_of h "$@") || return 1
    echo "$x $y $w $h"
}
overlaps() # "x y w h" "x y w h"
{
    python3 - "$1" "$2" <<'PY'
import sys
a, b = ([int(v) for v in s.split()] for s in sys.argv[1:3])
sys.exit(0 if a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3] else 1)
PY
}

start_app
wait_for 10 test -s "$DUMP" || fail "no window description under $ARDMOOR_TEST_PROBE"
unmute_input

step "the floating I/O Setup button covers no header control"
wait_for 5 ui at class=juce::TextButton "text=I/O Setup" || fail "the floating I/O Setup button does not show"
SETUP=$(bounds_of class=juce::TextButton "text=I/O Setup")
echo "I/O Setup at $SETUP"
for title in "Resize Graphic User Interface" "Previous Preset" "Next Preset"; do
    CONTROL=$(bounds_of "title=$title") || fail "no '$title' control"
    echo "$title at $CONTROL"
    overlaps "$SETUP" "$CONTROL" && fail "the I/O Setup button ($SETUP) covers '$title' ($CONTROL)"
done
CONTROL=$(bounds_of "${PRESET_SELECTOR[@]}") || fail "no preset selector"
overlaps "$SETUP" "$CONTROL" && fail "the I/O Setup button ($SETUP) covers the preset selector ($CONTROL)"

step "ctrl + right button on a knob opens its value editor, with Num Lock on"
"$XDRIVER" key Num_Lock
KNOB=$(where class=FilmStripKnob "title=Amp 1 Bass") || fail "no Amp 1 Bass knob on the amplifier page"
ui at class=juce::TextEditor >/dev/null && fail "a text editor shows before the gesture"
"$XDRIVER" bdrag 3 Control_L $KNOB $KNOB
wait_for 5 ui at class=juce::TextEditor || fail "ctrl + right button on the knob opened no value editor"
echo "value editor: $(bounds_of class=juce::TextEditor)"
"$XDRIVER" key Escape
wait_for 5 sh -c "! python3 '$UI' at '$DUMP' class=juce::TextEditor" || fail "Escape did not close the value editor"
"$XDRIVER" key Num_Lock

step "MIDI Learn with no MIDI input open says so, and Escape closes it"
"$XDRIVER" rclick $KNOB
ITEM=$(where "class~ItemComponent" "title=MIDI Learn - Preset") || fail "the knob's menu has no 'MIDI Learn - Preset'"
"$XDRIVER" hover $ITEM
wait_field 5 highlighted True "class~ItemComponent" "title=MIDI Learn - Preset" || fail "the menu item is not highlighted"
"$XDRIVER" key Return
wait_for 5 ui at class=MidiLearnAlertWindow || fail "no MIDI Learn prompt"
ui at class=juce::Label "text~No MIDI input is open" >/dev/null || fail "the prompt does not say that no MIDI input is open"
"$XDRIVER" key Escape
wait_for 5 sh -c "! python3 '$UI' at '$DUMP' class=MidiLearnAlertWindow" || fail "Escape did not close the MIDI Learn prompt"

step "growing the window paints its new area at once"
read -r _ WX WY WW WH < <("$XDRIVER" find "$TITLE")
[ "$WW" -lt 1600 ] || fail "the window opened at full size ($WW x $WH)"
click_on "title=Resize Graphic User Interface"
# Screenshots right after the click, until the window has grown: the area it gains is never white.
WHITE=0
for i in $(seq 1 15); do
    import -window root "$WORK/grow.png" 2>/dev/null || continue
    read -r _ NX NY NW NH < <("$XDRIVER" find "$TITLE")
    if [ "$NW" -gt "$WW" ]; then
        # The strip below and right of the old size: the share of near-white pixels in it.
        SHARE=$(convert "$WORK/grow.png" -crop "$((NW - WW))x$((NH))+$((NX + WW))+$NY" -colorspace gray \
                -threshold 92% -format "%[fx:mean]" info: 2>/dev/null)
        echo "grown to ${NW}x${NH}: white share $SHARE in the new area"
        python3 -c "import sys; sys.exit(0 if float('${SHARE:-1}') < 0.02 else 1)" || WHITE=1
    fi
done
[ "$WHITE" -eq 0 ] || { mkdir -p "${E2E_EVIDENCE:-$WORK}"; cp "$WORK/grow.png" "${E2E_EVIDENCE:-$WORK}/"; fail "the area the window gained showed white"; }
read -r _ _ _ NW _ < <("$XDRIVER" find "$TITLE")
[ "$NW" -gt "$WW" ] || fail "the window did not grow ($WW -> $NW)"

echo "PASS"
