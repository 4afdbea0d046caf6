#!/usr/bin/env bash
# End to end in the cabinet view: play four tones through the application, move the first slot's
# microphone on its pad (across the speaker, further away, turned) and hear the response change; load a
# user impulse response through the slot's "Load..." item (the chooser answered through
# ARDMOOR_IR_CHOOSER_ANSWER), hear nothing change until the slot's external source switch is lit, then
# hear the file's response; with the file playing, the microphone pad no longer changes the sound.
#
# Usage: cabinet_e2e.sh <application> <xdriver> <cabinet_check.py>
# Exit 77 (skipped) when Xvfb or jackd cannot start here.
set -u
APP=$1
XDRIVER=$2
CHECK=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup cabinet_e2e

# The window opens at 3/4 of the 1600 x 900 reference size: reference point -> screen point.
sx() { echo $((WX + $1 * 3 / 4)); }
sy() { echo $((WY + $1 * 3 / 4)); }

IR="$WORK/impulses/LowPass400.wav"
mkdir -p "$WORK/impulses"
python3 "$CHECK" ir "$IR" || fail "could not write the impulse response"
export ARDMOOR_IR_CHOOSER_ANSWER="$IR"

step "start, unmute the input, play four tones"
start_app
unmute_input
# Frequencies with no simple ratio between them, so no harmonic or intermodulation product of the
# amplifier lands on another tone's bin.
FREQUENCIES="211 1009 3001 5003"
TONE_PORTS=()
for f in $FREQUENCIES; do
    jack_metro -n "tone$f" -b 60 -f "$f" -A 0.08 -D 900 -a 5 -d 5 >"$WORK/metro$f.log" 2>&1 &
    PIDS+=($!)
    wait_for 10 sh -c "jack_lsp | grep -q '^tone$f:60_bpm$'" || fail "the $f Hz tone did not start"
    jack_connect "tone$f:60_bpm" JUCEJack:in_1 || fail "could not connect the $f Hz tone"
    TONE_PORTS+=("tone$f:60_bpm")
done

# Records the tones and the output for 3 s (a second a segment) and sets LEVELS to the gain (dB) from each tone to the output.
measure()
{
    sleep 1 # the change has reached the audio path and the previous bursts' tails have gone
    rm -f "$WORK/rec.wav"
    timeout 20 jack_rec -f "$WORK/rec.wav" -d 3 "${TONE_PORTS[@]}" JUCEJack:out_1 >/dev/null 2>&1
    LEVELS=$(python3 "$CHECK" levels "$WORK/rec.wav" $FREQUENCIES) || fail "no tone came through: $LEVELS"
    echo "gains (dB) at $FREQUENCIES Hz: $LEVELS"
}
# A moved microphone is rendered on a worker thread and faded in; on a loaded machine the last position of
# a drag may arrive seconds later. Measures until two measurements in a row agree (at most five).
measure_settled()
{
    measure
    local previous=$LEVELS
    for attempt in 1 2 3 4; do
        measure
        python3 "$CHECK" same "$previous" "$LEVELS" 0.5 >/dev/null && return 0
        previous=$LEVELS
    done
    fail "the response did not settle after the microphone moved"
}
differ() { python3 "$CHECK" differ "$1" "$2" "$3"; }
same() { python3 "$CHECK" same "$1" "$2" "$3"; }

step "switch the amplifier off (the view opens on the amplifier) and go to the cabinet view"
"$XDRIVER" click "$(sx 890)" "$(sy 830)" # the footer's amplifier button: toggles the shown amplifier
sleep 0.5
"$XDRIVER" click "$(sx 1070)" "$(sy 830)" # the footer's cabinet button
sleep 1
measure
BUILT_IN=$LEVELS

step "drag slot 1's microphone across the speaker, then away from it"
# Slot 1's pad (400 x 400) is centred at (582, 506); the pointer starts at X 0.3, Y 0.5, that is at
# (40 + 320 x 0.3, 200) inside the pad = (518, 506) in the view. A plain drag to the pad's top-right
# corner puts the microphone on the circle's edge; a ctrl-drag of 80 reference pixels down moves it
# from distance 0 to 1.
"$XDRIVER" bdrag 1 - "$(sx 518)" "$(sy 506)" "$(sx 782)" "$(sy 306)"
sleep 0.5
# The pointer now sits at the circle's point at 315 degrees: (40 + 320 x 0.854, 40 + 320 x 0.146).
PX=$((582 - 200 + 313)); PY=$((506 - 200 + 86))
"$XDRIVER" bdrag 1 Control_L "$(sx $PX)" "$(sy $PY)" "$(sx $PX)" "$(sy $((PY + 100)))"
measure_settled
MOVED=$LEVELS
differ "$BUILT_IN" "$MOVED" 1.0 || fail "moving the microphone did not change the response"

step "turn slot 1's microphone with a right-drag"
# 80 reference pixels up turn it from angle 0 to 1; a drag that turned it opens no menu on release (an open
# menu would swallow the next click).
"$XDRIVER" bdrag 3 - "$(sx $PX)" "$(sy $PY)" "$(sx $PX)" "$(sy $((PY - 100)))"
measure_settled
differ "$MOVED" "$LEVELS" 0.5 || fail "turning the microphone did not change the response"
MOVED=$LEVELS

step "load the impulse response through slot 1's \"Load...\""
"$XDRIVER" click "$(sx 383)" "$(sy 740)" # slot 1's impulse-response menu
sleep 1
"$XDRIVER" key Down # "Load..." is the first item
sleep 0.3
"$XDRIVER" key Return
sleep 1.5
measure
same "$MOVED" "$LEVELS" 1.0 || fail "a loaded file changed the sound before its source was chosen"

step "light slot 1's external source switch: the file's response plays"
"$XDRIVER" click "$(sx 101)" "$(sy 740)"
measure
USER_IR=$LEVELS
differ "$MOVED" "$USER_IR" 3.0 || fail "the user impulse response did not change the response"
# With the amplifier off, the rest of the path is flat over these tones: what is heard is the file.
python3 "$CHECK" shape "$USER_IR" 1.5 $FREQUENCIES || fail "the response heard is not the file's"

step "with the file playing, the microphone pad does not change the sound"
"$XDRIVER" bdrag 1 Control_L "$(sx $PX)" "$(sy $((PY + 20)))" "$(sx $PX)" "$(sy $((PY - 80)))"
sleep 2
measure
same "$USER_IR" "$LEVELS" 1.0 || fail "the microphone changed a user impulse response"

echo "PASS"
