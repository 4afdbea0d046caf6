#!/usr/bin/env bash
# End to end, quitting and starting again as a player does, under the openbox window manager:
# - the window comes back where it was, start after start (its inside, not one title bar lower each time);
# - the application ends soon after the quit prompt's answer, "Save" or "Don't Save", and what it keeps
#   across starts (the window's place, the settings) is still written.
# Prints every figure it measures. The goal is an end within about half a second of the answer; the
# limit (QUIT_LIMIT_MS) leaves room for a loaded two-core runner.
#
# Usage: restart_e2e.sh <application> <xdriver> <ui_probe.py>
# Exit 77 (skipped) when Xvfb, jackd or openbox cannot start here.
set -u
APP=$1
XDRIVER=$2
UI=$3
QUIT_LIMIT_MS=${QUIT_LIMIT_MS:-1000}
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup restart
source "$(dirname "$0")/probe_lib.sh"
settings_file() { find "$HOME" -name "$TITLE.settings" | head -1; }

command -v openbox >/dev/null || skip "openbox is not installed"
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
wait_for 10 "$XDRIVER" wm || skip "openbox did not start: $(tail -2 "$WORK/openbox.log")"

# Closes the window and answers the save prompt with the button named; sets ANSWER_TO_END_MS, from the
# answer to the application's end (it is this shell's child: `wait` returns as it ends).
quit_answering()
{
    "$XDRIVER" close "$TITLE"
    local prompt="Do you want to save the current settings?"
    wait_for 30 "$XDRIVER" find "$prompt" || fail "no save prompt on quitting"
    wait_for 5 "$XDRIVER" focused "$prompt" || fail "the save prompt did not take the keyboard focus"
    local at
    at=$(where class=juce::TextButton "text=$1") || fail "no '$1' button on the save prompt"
    local answered
    answered=$(now_ms)
    "$XDRIVER" click $at
    ( sleep 30; kill "$APP_PID" 2>/dev/null ) &
    local guard=$!
    wait "$APP_PID"
    ANSWER_TO_END_MS=$(( $(now_ms) - answered ))
    kill "$guard" 2>/dev/null
    [ "$ANSWER_TO_END_MS" -lt 30000 ] || fail "the application did not end within 30 s of '$1'"
}

PLACES=()
for answer in "Save" "Don't Save" "Save"; do
    step "start, then quit with \"$answer\""
    start_app
    wait_for 10 test -s "$DUMP" || fail "no window description under $ARDMOOR_TEST_PROBE"
    PLACES+=("$WX $WY")
    echo "window inside at $WX $WY (${WW}x$WH)"
    quit_answering "$answer"
    echo "\"$answer\" to the end: $ANSWER_TO_END_MS ms"
    [ "$ANSWER_TO_END_MS" -le "$QUIT_LIMIT_MS" ] || fail "quitting took $ANSWER_TO_END_MS ms after \"$answer\" (limit $QUIT_LIMIT_MS)"
    SETTINGS=$(settings_file)
    [ -s "$SETTINGS" ] && grep -q 'name="filterState"' "$SETTINGS" && grep -q 'name="windowY"' "$SETTINGS" \
        || fail "the settings were not written on quitting: '$SETTINGS'"
    rm -rf "$ARDMOOR_TEST_PROBE"
done

step "the window came back where it was"
for ((i = 1; i < ${#PLACES[@]}; i++)); do
    [ "${PLACES[i]}" = "${PLACES[0]}" ] || fail "start $((i + 1)) put the window at ${PLACES[i]}, the first at ${PLACES[0]}"
done
echo "PASS"
