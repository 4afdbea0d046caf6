#!/usr/bin/env bash
# End to end, the pop-up panels: the tuner reads tones played through JACK (note and cents, read from
# the window description the application writes for scripted runs); a MIDI binding is learned from the
# MIDI panel with a controller message sent to the application, exported to a file and imported again
# through the file dialogs (JUCE's own, driven by typing a path), and then taps the tempo.
#
# MIDI reaches the application through the scripted-run probe, into the same callback a MIDI device
# feeds: this machine has no sound card (no /dev/snd, no ALSA sequencer) and JUCE's JACK device carries
# no MIDI, so no MIDI device can be opened here.
#
# Usage: popups_e2e.sh <application> <xdriver> <ui_probe.py>
# Exit 77 (skipped) when Xvfb or jackd cannot start here.
set -u
APP=$1
XDRIVER=$2
UI=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup popups
source "$(dirname "$0")/probe_lib.sh"
BINDINGS="$HOME/Documents/QRV/Velmora/Ardmoor/GlobalMidiBindings.dvmb"

# A steady tone of a whole number of hertz into JUCEJack:in_1 (a 10 ms gap every 3 s); stops the last one.
TONE_PID=
play_tone()
{
    [ -z "$TONE_PID" ] || kill "$TONE_PID" 2>/dev/null
    jack_metro -n "tone$1" -b 20 -f "$1" -A 0.3 -D 2990 -a 1 -d 1 >>"$WORK/metro.log" 2>&1 &
    TONE_PID=$!
    PIDS+=($TONE_PID)
    wait_for 10 sh -c "jack_lsp | grep -q '^tone$1:20_bpm$'" || fail "the $1 Hz tone did not start"
    jack_connect "tone$1:20_bpm" JUCEJack:in_1 || fail "could not connect the $1 Hz tone"
}
# Whether the tuner shows the note and a deviation within 2 cents of the expected one.
tuner_reads() # note, cents (negative: flat)
{
    [ "$(ui get text class=TunerNoteLabel)" = "$1" ] || return 1
    python3 - "$(ui get description class=TunerNoteLabel)" "$2" <<'PY'
import re, sys
text, expected = sys.argv[1], int(sys.argv[2])
m = re.fullmatch(r"(\d+) cents (flat|sharp)", text)
cents = 0 if text == "In tune" else (int(m.group(1)) * (-1 if m.group(2) == "flat" else 1) if m else None)
sys.exit(0 if cents is not None and abs(cents - expected) <= 2 else 1)
PY
}
expect_tuner()
{
    wait_for 10 tuner_reads "$1" "$2" \
        || fail "the tuner shows '$(ui get text class=TunerNoteLabel)', '$(ui get description class=TunerNoteLabel)' ($1, $2 cents expected)"
    echo "tuner: $(ui get text class=TunerNoteLabel), $(ui get description class=TunerNoteLabel)"
}
# The message button of a feature's row in the MIDI panel's feature table: "x y", or its text.
feature_message() # feature, field (at or text)
{
    local y
    y=$(field_of y class=juce::Label "text=$1") || return 1
    if [ "$2" = at ]; then ui at "class~MidiBindingActionButton" "name!=Remove" "y=$y"; else ui get text "class~MidiBindingActionButton" "y=$y"; fi
}
feature_shows() { [ "$(feature_message "$1" text)" = "$2" ]; }
# Types a path into the open file dialog's file name field and confirms it twice (the first Return takes
# the path, the second chooses the file).
choose_file() # dialog title, path
{
    wait_for 10 "$XDRIVER" find "$1" || fail "no '$1' dialog"
    sleep 0.5
    click_on class=juce::TextEditor # the file name field; the dialog is the topmost window
    "$XDRIVER" type "$2"
    wait_field 5 text "$2" class=juce::TextEditor || fail "the file name field shows '$(ui get text class=juce::TextEditor)'"
    "$XDRIVER" key Return
    sleep 0.5
    "$XDRIVER" key Return
    wait_for 10 sh -c "! '$XDRIVER' find '$1'" || fail "the '$1' dialog did not close"
}

start_app
wait_for 10 test -s "$DUMP" || fail "no window description under $ARDMOOR_TEST_PROBE"
unmute_input

step "tuner: 110 Hz is an A in tune, 116 Hz an A# 8 cents flat"
play_tone 110
click_on class=FilmStripToggleButton "title=Tuner View"
where class=TunerComponent >/dev/null || fail "the tuner did not open"
expect_tuner A 0
play_tone 116 # 1200 log2(116/110) = 91.9 cents above A
expect_tuner "A#" -8

step "tuner: with the reference at 442 Hz, 116 Hz is an A# 16 cents flat"
click_on class=EditOnClickField
"$XDRIVER" type 442
"$XDRIVER" key Return
wait_field 5 text 442 class=EditOnClickField || fail "the reference field shows '$(ui get text class=EditOnClickField)'"
expect_tuner "A#" -16 # A# = 442 / 4 * 2^(1/12) = 117.07 Hz; 1200 log2(116/117.07) = -15.9 cents
"$XDRIVER" key Escape
wait_for 5 sh -c "! python3 '$UI' at '$DUMP' class=TunerComponent" || fail "Escape did not close the tuner"
kill "$TONE_PID" 2>/dev/null

step "learn a controller for Tap Tempo from the MIDI panel"
click_on class=FilmStripToggleButton "title=MIDI Settings View"
where class=MidiSettingsComponent >/dev/null || fail "the MIDI panel did not open"
wait_for 5 feature_shows "Tap Tempo" None || fail "Tap Tempo shows '$(feature_message "Tap Tempo" text)'"
"$XDRIVER" click $(feature_message "Tap Tempo" at)
where class=MidiLearnAlertWindow >/dev/null || fail "no MIDI learn prompt"
send_midi B0 07 40
wait_for 5 sh -c "! python3 '$UI' at '$DUMP' class=MidiLearnAlertWindow" || fail "the learn prompt stayed open"
wait_for 5 feature_shows "Tap Tempo" "CC # 7" || fail "Tap Tempo shows '$(feature_message "Tap Tempo" text)'"
grep -q '"7" : "Tap Tempo"' "$BINDINGS" || fail "the learned binding is not in the global bindings file: $(cat "$BINDINGS")"

step "export, remove, import"
click_on class=juce::TextButton text=Export
choose_file "Save Global MIDI Bindings to file..." "$WORK/exported.dvmb"
wait_for 5 test -s "$WORK/exported.dvmb" || fail "nothing was exported"
grep -q '"7" : "Tap Tempo"' "$WORK/exported.dvmb" || fail "the export holds $(cat "$WORK/exported.dvmb")"
y=$(field_of y class=juce::Label "text=Tap Tempo")
click_on "class~MidiBindingActionButton" text=Remove "y=$y"
wait_for 5 feature_shows "Tap Tempo" None || fail "Remove left '$(feature_message "Tap Tempo" text)'"
grep -q 'Tap Tempo' "$BINDINGS" && fail "the removed binding is still in the global bindings file"
click_on class=juce::TextButton text=Import
choose_file "Select a Global MIDI Bindings file to import..." "$WORK/exported.dvmb"
wait_for 5 feature_shows "Tap Tempo" "CC # 7" || fail "after the import Tap Tempo shows '$(feature_message "Tap Tempo" text)'"
grep -q '"7" : "Tap Tempo"' "$BINDINGS" || fail "the import did not reach the global bindings file: $(cat "$BINDINGS")"

step "the imported binding taps the tempo"
"$XDRIVER" key Escape
wait_for 5 sh -c "! python3 '$UI' at '$DUMP' class=MidiSettingsComponent" || fail "Escape did not close the MIDI panel"
for tap in 1 2 3 4; do send_midi B0 07 7F; sleep 1.5; done # 40 BPM, give or take the probe's 0.2 s polling
TEMPO=$(ui get text class=AutoResizableLabel name=tempoLabel)
python3 -c "import sys; sys.exit(0 if 30 <= float('$TEMPO') <= 52 else 1)" 2>/dev/null || fail "the tempo shows '$TEMPO' after taps 1.5 s apart"
echo "tempo after four taps 1.5 s apart: $TEMPO"
quit_with_save
echo "PASS"
