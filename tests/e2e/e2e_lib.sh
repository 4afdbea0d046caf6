# Shared part of the end-to-end scripts: a private Xvfb display and dummy JACK server, starting the
# application and quitting it with "Save", and measuring a tone through it. Source it after setting
#   APP     the application, XDRIVER the XTest driver, and optionally CHECK (check_e2e.py, for measure_gain)
# then call e2e_setup <name>. Everything runs under a fresh HOME inside a temporary folder that is removed
# on exit together with every process started here (PIDS). Exit code 77 means "skipped".

TITLE="QRV Velmora - Ardmoor"
PIDS=()

skip() { echo "SKIP: $*"; exit 77; }
fail()
{
    echo "FAIL: $*"
    [ -f "$WORK/app.log" ] && tail -20 "$WORK/app.log"
    if [ -n "${E2E_EVIDENCE:-}" ]; then # a folder that keeps a screenshot and the window description
        mkdir -p "$E2E_EVIDENCE" && import -window root "$E2E_EVIDENCE/failure.png" 2>/dev/null
        cp "$WORK"/probe/ui.jsonl "$E2E_EVIDENCE/" 2>/dev/null
    fi
    exit 1
}
step() { echo "--- $*"; }
now_ms() { date +%s%3N; }

wait_for() # seconds, command...
{
    local limit=$(( $1 * 10 )); shift
    for ((t = 0; t < limit; t++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

e2e_cleanup()
{
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        kill "${PIDS[i]}" 2>/dev/null && wait "${PIDS[i]}" 2>/dev/null
    done
    rm -rf "$WORK"
}

# e2e_setup <name>: temporary folder and HOME, then a private X server (kept from resetting, so the
# window-manager atoms survive) and a private JACK server at 48 kHz / 256.
e2e_setup()
{
    WORK=$(mktemp -d "/tmp/ardmoor_$1.XXXXXX")
    export HOME=$WORK/home
    mkdir -p "$HOME"
    BANKS="$HOME/Documents/QRV/Velmora/Ardmoor/Banks"
    trap e2e_cleanup EXIT

    command -v Xvfb >/dev/null || skip "Xvfb is not installed"
    # Xvfb takes a free display number itself and writes it once it accepts connections: a number chosen
    # here could be taken at the same moment by another run on this machine (another checkout's tests, an
    # xvfb-run), and both applications would then share one display.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    PIDS+=($!)
    local xvfb=$!
    wait_for 10 grep -q '^[0-9][0-9]*$' "$WORK/display" || skip "Xvfb did not start: $(tail -2 "$WORK/xvfb.log")"
    export DISPLAY=:$(head -1 "$WORK/display")
    wait_for 10 "$XDRIVER" atoms || skip "Xvfb did not start"
    kill -0 "$xvfb" 2>/dev/null || skip "Xvfb did not start"

    command -v jackd >/dev/null || skip "jackd is not installed"
    export JACK_DEFAULT_SERVER=ardmoor_$1_${WORK##*.}
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$WORK/jackd.log" 2>&1 &
    PIDS+=($!)
    wait_for 10 jack_lsp || skip "jackd cannot start here: $(tail -2 "$WORK/jackd.log")"
}

# The application runs one instance per machine (JUCE's lock file under /var/tmp): a second start, while
# another run (another checkout's end-to-end test, anybody's copy) holds the lock, quits at once. Where
# the user may make a mount namespace, each run gets a private /var/tmp and needs no waiting; elsewhere a
# start waits while the lock is held.
if unshare -m sh -c 'mount -t tmpfs tmpfs /var/tmp' 2>/dev/null; then
    APP_PREFIX=(unshare -m sh -c 'mount -t tmpfs tmpfs /var/tmp && exec "$0" "$@"')
else
    APP_PREFIX=()
fi
app_lock_free()
{
    [ ${#APP_PREFIX[@]} -gt 0 ] && return 0
    python3 - "/var/tmp/juceAppLock_$TITLE" <<'PY'
import fcntl, os, sys
if not os.path.exists(sys.argv[1]):
    sys.exit(0)
with open(sys.argv[1], "a") as f:
    try:
        fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        sys.exit(1)
PY
}

# Starts the application and waits for its window and JACK ports. Sets APP_PID, the window's WX WY WW WH,
# START_MS, WINDOW_MS (launch to window) and PLAY_MS (when the JACK ports appeared).
start_app()
{
    wait_for 600 app_lock_free || fail "another instance of the application kept running for 10 minutes"
    START_MS=$(now_ms)
    "${APP_PREFIX[@]}" "$APP" >>"$WORK/app.log" 2>&1 &
    APP_PID=$!
    PIDS+=($APP_PID)
    wait_for 90 "$XDRIVER" find "$TITLE" || fail "the main window did not appear"
    WINDOW_MS=$(( $(now_ms) - START_MS ))
    wait_for 60 sh -c "jack_lsp | grep -q '^JUCEJack:out_1$'" || fail "the application did not open the JACK device"
    PLAY_MS=$(now_ms)
    # Wait until the window has its size and stays where it is (a window manager may still place it).
    wait_for 60 window_settled || fail "the main window did not reach its size: $("$XDRIVER" find "$TITLE")"
    sleep 2 # let the first layout and paint settle before the user acts
    read -r _ WX WY WW WH < <("$XDRIVER" find "$TITLE")
}
window_settled()
{
    local first second
    first=$("$XDRIVER" find "$TITLE") || return 1
    sleep 0.5
    second=$("$XDRIVER" find "$TITLE") || return 1
    [ "$first" = "$second" ] && [ "$(echo "$second" | cut -d' ' -f4)" -ge 400 ]
}

# Closes the window and answers the save prompt with its first button, "Save". Sets QUIT_MS (answer to exit).
quit_with_save()
{
    "$XDRIVER" close "$TITLE"
    local prompt="Do you want to save the current settings?"
    wait_for 30 "$XDRIVER" find "$prompt" || fail "no save prompt on quitting"
    # The answer goes where the keyboard focus is: to the question once it has taken the focus.
    wait_for 5 "$XDRIVER" focused "$prompt" || fail "the save prompt did not take the keyboard focus"
    local asked=$(now_ms)
    "$XDRIVER" key Return
    wait_for 60 sh -c "! kill -0 $APP_PID" || fail "the application did not quit after Save"
    QUIT_MS=$(( $(now_ms) - asked ))
}

# Unmutes the input through the notification bar's "I/O Setup" (a fresh HOME starts muted).
unmute_input()
{
    local first_height=$WH attempt dx dy
    for attempt in 1 2 3; do
        "$XDRIVER" click $((WX + 40)) $((WY + 15)) # the notification bar's "I/O Setup"
        wait_for 4 "$XDRIVER" find "Audio/MIDI Settings" && break
    done
    "$XDRIVER" find "Audio/MIDI Settings" >/dev/null || fail "the Audio/MIDI Settings dialog did not open"
    sleep 0.5
    read -r _ dx dy _ _ < <("$XDRIVER" find "Audio/MIDI Settings")
    "$XDRIVER" click $((dx + 186)) $((dy + 24)) # "Mute audio input"
    sleep 0.5
    "$XDRIVER" key Escape
    wait_for 5 sh -c "! '$XDRIVER' find 'Audio/MIDI Settings'" || fail "the dialog did not close"
    read -r _ WX WY WW WH < <("$XDRIVER" find "$TITLE")
    [ "$WH" -eq $((first_height - 30)) ] || fail "the notification bar did not go away ($first_height -> $WH)"
}

# A 1 kHz tone burst once a second on the JACK port tone:60_bpm.
start_tone()
{
    jack_metro -n tone -b 60 -f 1000 -A 0.1 -D 600 -a 5 -d 5 >"$WORK/metro.log" 2>&1 &
    PIDS+=($!)
    wait_for 10 sh -c "jack_lsp | grep -q '^tone:60_bpm$'" || fail "the tone generator did not start"
}

# Records the tone and the application's output for 3 s (three whole bursts) into $WORK/rec.wav and sets
# GAIN to the ratio of their RMS levels.
measure_gain()
{
    rm -f "$WORK/rec.wav"
    jack_connect tone:60_bpm JUCEJack:in_1 2>/dev/null
    timeout 20 jack_rec -f "$WORK/rec.wav" -d 3 tone:60_bpm JUCEJack:out_1 >/dev/null 2>&1
    GAIN=$(python3 "$CHECK" gain "$WORK/rec.wav") || fail "no tone came through (gain $GAIN)"
    echo "gain $GAIN"
}
near() { python3 "$CHECK" near "$1" "$2" "$3"; }
