#!/usr/bin/env bash
# End to end on the pedal board: with the amplifier switched off (so nothing behind the pedal compresses),
# show the board with the footer's "STOMP BOXES" button and switch the stomp boxes on with a second click,
# then switch the overdrive on with its footswitch, turn its level knob down and switch it off again; each
# step must change what comes out of the application, and switching off must bring the sound back.
#
# Usage: pedals_e2e.sh <application> <xdriver> <check_e2e.py>
# Exit 77 (skipped) when Xvfb or jackd cannot start here.
set -u
APP=$1
XDRIVER=$2
CHECK=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup pedals
PROFILE="$(dirname "$0")/tone_profile.py"

# Reference points (1600 x 900) at the window's 3/4 scale; the views fill the window from its top left.
at() { echo $((WX + $1 * 3 / 4)) $((WY + $2 * 3 / 4)); }

# measure_gain, then HARMONICS: the output's 2nd to 8th harmonics over its fundamental, same recording.
measure()
{
    measure_gain
    HARMONICS=$(python3 "$PROFILE" harmonics "$WORK/rec.wav") || fail "no fundamental in the output"
    echo "harmonics $HARMONICS"
}
# differs <gain> <harmonics>: the level moved by more than 3 % or the harmonics by more than 0.005.
differs() { python3 -c "import sys; sys.exit(0 if abs($GAIN - $1) > 0.03 * $1 or abs($HARMONICS - $2) > 0.005 else 1)"; }
# same <gain> <harmonics>: the level within 1 % and the harmonics within 0.002.
same() { python3 -c "import sys; sys.exit(0 if abs($GAIN - $1) <= 0.01 * $1 and abs($HARMONICS - $2) <= 0.002 else 1)"; }

step "start, unmute the input, play a tone, switch the amplifier off"
start_app
# On a loaded machine the window can stay at its first 128 x 128 for several seconds before the editor
# lays it out: wait for the real size, then read the geometry again.
wait_for 60 sh -c "'$XDRIVER' find '$TITLE' | awk '{ exit !(\$4 > 600) }'" || fail "the window never reached its size"
sleep 1
read -r _ WX WY WW WH < <("$XDRIVER" find "$TITLE")
unmute_input
start_tone
AMP_BUTTON=$(at 890 830)        # footer; the window opens on the amplifier view, where it switches the amplifier
STOMPS_BUTTON=$(at 710 830)     # footer
OD_FOOTSWITCH=$(at 267 625)     # overdrive pedal centred at (267, 450), footswitch at (325, 500) of its 650 x 650
read -r KX KY < <(at 267 300)   # its level knob, the top one at (325, 175)
"$XDRIVER" click $AMP_BUTTON
sleep 0.5
measure
AMP_OFF="$GAIN $HARMONICS"

step "the pedal board, stomp boxes on, every pedal off: the sound stays"
"$XDRIVER" click $STOMPS_BUTTON # shows the board
sleep 0.5
"$XDRIVER" click $STOMPS_BUTTON # on the board, the same button switches the stomp boxes on
sleep 0.5
measure
same $AMP_OFF || fail "the stomp boxes changed the sound with every pedal off ($AMP_OFF -> $GAIN $HARMONICS)"
BYPASSED="$GAIN $HARMONICS"

step "the overdrive's footswitch switches it on"
"$XDRIVER" click $OD_FOOTSWITCH
sleep 0.5
measure
differs $BYPASSED || fail "the overdrive footswitch did not change the sound ($BYPASSED -> $GAIN $HARMONICS)"
OVERDRIVE="$GAIN $HARMONICS"

step "turning the overdrive's level knob down makes it quieter"
"$XDRIVER" drag "$KX" "$KY" "$KX" $((KY + 100)) # 100 of the 250 pixels of the whole range: 0.5 to 0.1
sleep 0.5
measure
python3 -c "import sys; sys.exit(0 if $GAIN < 0.5 * ${OVERDRIVE%% *} else 1)" \
    || fail "the level knob did not lower the sound ($OVERDRIVE -> $GAIN $HARMONICS)"

step "the overdrive's footswitch switches it off again"
"$XDRIVER" click $OD_FOOTSWITCH
sleep 0.5
measure
same $BYPASSED || fail "switching the overdrive off did not restore the sound ($BYPASSED -> $GAIN $HARMONICS)"

echo "PASS"
