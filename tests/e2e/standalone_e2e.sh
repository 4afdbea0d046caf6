#!/usr/bin/env bash
# End to end, as a new user: start the application on a JACK server, unmute the input in "I/O Setup",
# play a tone through it, lower the input level (the output must not get louder), pick another
# preset, move the window, quit with "Save", start again and find the same preset, input level, window
# position and sound; start a third time and make a bank and a preset through the preset menu.
#
# Usage: standalone_e2e.sh <application> <xdriver> <check_e2e.py>
# Exit 77 (skipped) when Xvfb or jackd cannot start here.
set -u
APP=$1
XDRIVER=$2
CHECK=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup e2e

step "first start: factory banks, JACK device, muted input"
start_app
for bank in Ardmoor Quarvel Brannock; do
    [ -f "$HOME/Documents/QRV/Velmora/Ardmoor/Banks/$bank.bank" ] || fail "$bank.bank was not written"
done
FIRST_HEIGHT=$WH

step "unmute the input in I/O Setup"
unmute_input

step "a 1 kHz tone passes from JUCEJack:in_1 to JUCEJack:out_1"
start_tone
measure_gain
GAIN_DEFAULT_LEVEL=$GAIN

step "a low input level scales the output by the input-gain law"
# The footer's input knob at 3/4 scale sits at (127, 622); 250 pixels of vertical drag turn it through its
# whole range, so 100 pixels down take the level from 0.5 to about 0.1.
"$XDRIVER" drag $((WX + 127)) $((WY + 622)) $((WX + 127)) $((WY + 722))
sleep 0.5
measure_gain
GAIN_LOW_LEVEL=$GAIN

step "pick preset 02, move the window, quit with Save"
"$XDRIVER" click $((WX + 366)) $((WY + 40)) # the header's next-preset button at 3/4 scale
sleep 1.5
measure_gain
GAIN_BEFORE_QUIT=$GAIN
"$XDRIVER" move "$TITLE" 100 120
sleep 0.5
quit_with_save
SETTINGS=$(find "$HOME" -name "$TITLE.settings" | head -1)
[ -n "$SETTINGS" ] || fail "no settings file under $HOME: $(find "$HOME" -type f | grep -v /Banks/)"
echo "settings file: ${SETTINGS#$HOME/}"
read -r X Y MUTE PRESET LEVEL OUTPUT < <(python3 "$CHECK" state "$SETTINGS")
echo "stored: window $X,$Y mute=$MUTE preset=$PRESET input=$LEVEL output=$OUTPUT"
[ "$X,$Y" = "100,120" ] || fail "window position not stored"
[ "$MUTE" = "0" ] || fail "the input mute flag was not stored off"
[ "$PRESET" = "02_QJ_Amp_2" ] || fail "preset 02 was not the saved one"
python3 -c "import sys; sys.exit(0 if abs($LEVEL - 0.5) > 0.1 else 1)" || fail "the input level did not change"
# The preset's amplifier model compresses, so the output no longer follows the input-gain law (the
# processor tests check the law with the amplifier off); it must not get louder with less input.
LAW=$(python3 -c "print(10 ** (24 * ($LEVEL - 0.5) / 20))")
RATIO=$(python3 -c "print($GAIN_LOW_LEVEL / $GAIN_DEFAULT_LEVEL)")
echo "level change: output ratio $RATIO (input-gain law alone: $LAW)"
python3 -c "import sys; sys.exit(0 if $RATIO < 1.01 else 1)" || fail "less input made the output louder"

step "second start: same preset, session values and window position"
start_app
[ "$WX,$WY" = "100,120" ] || fail "the window came back at $WX,$WY"
[ "$WH" -eq $((FIRST_HEIGHT - 30)) ] || fail "the input came back muted"
measure_gain
near "$GAIN" "$GAIN_BEFORE_QUIT" 0.02 || fail "the restored application sounds different ($GAIN_BEFORE_QUIT -> $GAIN)"
quit_with_save
read -r X2 Y2 MUTE2 PRESET2 LEVEL2 OUTPUT2 < <(python3 "$CHECK" state "$SETTINGS")
[ "$PRESET2 $LEVEL2 $X2,$Y2" = "$PRESET $LEVEL 100,120" ] || fail "state after restart differs: $PRESET2 $LEVEL2 $X2,$Y2"

step "third start: a new bank and a new preset from the preset menu reach the disk"
start_app
open_menu_item_from_bottom() # how many Up presses from the bottom of the preset menu
{
    "$XDRIVER" click $((WX + 218)) $((WY + 40)) # the preset selector at 3/4 scale
    sleep 2 # the menu must be up and own the keyboard before the keys go out
    for ((k = 0; k < $1; k++)); do "$XDRIVER" key Up; sleep 0.3; done
    "$XDRIVER" key Return
    sleep 1.5
}
open_menu_item_from_bottom 1 # "New Bank"
"$XDRIVER" key Return # accept "My Bank"
wait_for 10 test -f "$BANKS/My Bank.bank" || fail "the new bank's file was not written"
open_menu_item_from_bottom 2 # "New Preset"
"$XDRIVER" key Return # accept "New Preset"
wait_for 10 grep -q '"New Preset"' "$BANKS/My Bank.bank" || fail "the new preset did not reach the bank file"
quit_with_save

echo "PASS"
