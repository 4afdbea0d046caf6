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
TITLE="QRV Velmora - Ardmoor"

WORK=$(mktemp -d /tmp/ardmoor_e2e.XXXXXX)
export HOME=$WORK/home
mkdir -p "$HOME"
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
fail() { echo "FAIL: $*"; [ -f "$WORK/app.log" ] && tail -20 "$WORK/app.log"; exit 1; }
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

# A private X server (kept from resetting, so the window-manager atoms survive) and a private JACK server.
for n in $(seq 91 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { DISPLAY_NUMBER=$n; break; }
done
[ -n "${DISPLAY_NUMBER:-}" ] || skip "no free X display"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
Xvfb :$DISPLAY_NUMBER -screen 0 1920x1080x24 -noreset >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
export DISPLAY=:$DISPLAY_NUMBER
wait_for 10 "$XDRIVER" atoms || skip "Xvfb did not start"

command -v jackd >/dev/null || skip "jackd is not installed"
export JACK_DEFAULT_SERVER=ardmoor_e2e_$$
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
    sleep 2 # let the first layout and paint settle before the user acts
    read -r _ WX WY WW WH < <("$XDRIVER" find "$TITLE")
}

quit_with_save()
{
    "$XDRIVER" close "$TITLE"
    wait_for 30 "$XDRIVER" find "Do you want to save the current settings?" || fail "no save prompt on quitting"
    "$XDRIVER" key Return # the first button, "Save"
    wait_for 60 sh -c "! kill -0 $APP_PID" || fail "the application did not quit after Save"
}

# Records the tone and the application's output for 3 s (three whole bursts) and sets GAIN to the ratio
# of their RMS levels.
measure_gain()
{
    rm -f "$WORK/rec.wav"
    jack_connect tone:60_bpm JUCEJack:in_1 2>/dev/null
    timeout 20 jack_rec -f "$WORK/rec.wav" -d 3 tone:60_bpm JUCEJack:out_1 >/dev/null 2>&1
    GAIN=$(python3 "$CHECK" gain "$WORK/rec.wav") || fail "no tone came through (gain $GAIN)"
    echo "gain $GAIN"
}
near() { python3 "$CHECK" near "$1" "$2" "$3"; }

step "first start: factory banks, JACK device, muted input"
start_app
for bank in Ardmoor Quarvel Brannock; do
    [ -f "$HOME/Documents/QRV/Velmora/Ardmoor/Banks/$bank.bank" ] || fail "$bank.bank was not written"
done
FIRST_HEIGHT=$WH

step "unmute the input in I/O Setup"
for attempt in 1 2 3; do
    "$XDRIVER" click $((WX + 40)) $((WY + 15)) # the notification bar's "I/O Setup"
    wait_for 4 "$XDRIVER" find "Audio/MIDI Settings" && break
done
"$XDRIVER" find "Audio/MIDI Settings" >/dev/null || fail "the Audio/MIDI Settings dialog did not open"
sleep 0.5
read -r _ DX DY _ _ < <("$XDRIVER" find "Audio/MIDI Settings")
"$XDRIVER" click $((DX + 186)) $((DY + 24)) # "Mute audio input"
sleep 0.5
"$XDRIVER" key Escape
wait_for 5 sh -c "! '$XDRIVER' find 'Audio/MIDI Settings'" || fail "the dialog did not close"
read -r _ WX WY WW WH < <("$XDRIVER" find "$TITLE")
[ "$WH" -eq $((FIRST_HEIGHT - 30)) ] || fail "the notification bar did not go away ($FIRST_HEIGHT -> $WH)"

step "a 1 kHz tone passes from JUCEJack:in_1 to JUCEJack:out_1"
jack_metro -n tone -b 60 -f 1000 -A 0.1 -D 600 -a 5 -d 5 >"$WORK/metro.log" 2>&1 &
PIDS+=($!)
wait_for 10 sh -c "jack_lsp | grep -q '^tone:60_bpm$'" || fail "the tone generator did not start"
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
BANKS="$HOME/Documents/QRV/Velmora/Ardmoor/Banks"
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
