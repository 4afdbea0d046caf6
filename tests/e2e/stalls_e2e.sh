#!/usr/bin/env bash
# End to end, the main window's first show and how it keeps up, under the openbox window manager:
# - the window shows once, at its place and size, never white, and with its content painted soon after launch;
# - the message thread never stalls long in the 10 s after start, nor in the 10 s after the window was
#   grown by its corner (the application's probe notes every time a 5 ms timer came late);
# - the grown window is painted whole soon after the corner is released, and a click right after the
#   release is taken as a click (the window keeps its size).
# Prints every figure it measures. The goals are content within 1 s of launch, stalls of at most 50 ms and
# a repaint within 100 ms on an idle machine; the limits below leave room for a loaded two-core runner
# (STALL_LIMIT_MS, REPAINT_LIMIT_MS, SHOWN_TO_CONTENT_LIMIT_MS and CONTENT_LIMIT_MS override them; the last
# counts from launch, so it includes building the processor, which a busy machine slows most: 4 s is
# several times what the main thread spends before the window shows, is met with room by a machine
# running one and a half times as many jobs as it has cores, and fails a start-up that slips back to
# the 4-5 s such a machine used to see).
#
# Usage: stalls_e2e.sh <application> <xdriver> <ui_probe.py>
# Exit 77 (skipped) when Xvfb, jackd or openbox cannot start here.
set -u
APP=$1
XDRIVER=$2
UI=$3
STALL_LIMIT_MS=${STALL_LIMIT_MS:-150}
REPAINT_LIMIT_MS=${REPAINT_LIMIT_MS:-150}
SHOWN_TO_CONTENT_LIMIT_MS=${SHOWN_TO_CONTENT_LIMIT_MS:-1000}
CONTENT_LIMIT_MS=${CONTENT_LIMIT_MS:-4000}
THEME=151515 # the pages' background colour, which X fills the window with until it paints
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup stalls
source "$(dirname "$0")/probe_lib.sh"

command -v openbox >/dev/null || skip "openbox is not installed"
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
wait_for 10 "$XDRIVER" wm || skip "openbox did not start: $(tail -2 "$WORK/openbox.log")"

monotonic_ns() { python3 -c 'import time; print(time.monotonic_ns())'; }
# The largest stall the probe noted between <from ns> and <from ns> + 10 s, in ms (0 for none).
largest_stall()
{
    python3 - "$ARDMOOR_TEST_PROBE/stalls" "$1" <<'PY'
import os, sys
start = int(sys.argv[2]); end = start + 10_000_000_000
largest = 0.0
if os.path.exists(sys.argv[1]):
    for line in open(sys.argv[1]):
        parts = line.split()
        if len(parts) != 2:
            continue
        at, ms = int(parts[0]), float(parts[1])
        if at > start and at - ms * 1e6 < end:
            largest = max(largest, ms)
            if ms > 40:
                print(f"  stall of {ms:.0f} ms ending {(at - start) / 1e6:.0f} ms in", file=sys.stderr)
print(f"{largest:.0f}")
PY
}
below() { python3 -c "import sys; sys.exit(0 if float('$1') <= float('$2') else 1)"; }

step "the window shows once, in place, never white, with its content soon"
"$XDRIVER" watchshow "$TITLE" 30000 "$THEME" >"$WORK/show.log" &
WATCH=$!
PIDS+=($WATCH)
start_app
wait "$WATCH"
python3 - "$WORK/show.log" "$WX" "$WY" "$WW" "$WH" "$CONTENT_LIMIT_MS" "$SHOWN_TO_CONTENT_LIMIT_MS" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
final = tuple(int(v) for v in sys.argv[2:6]); limit = int(sys.argv[6]); shown_limit = int(sys.argv[7])
if not rows:
    sys.exit("the window never showed while watched")
shown = int(rows[0][0])
print(f"window first shown {shown} ms after launch at {rows[0][1:5]}, white share {rows[0][5]}")
bad = [r for r in rows if tuple(int(v) for v in r[1:5]) != final]
for r in bad[:5]:
    print(f"  at {r[0]} ms: {r[1:5]} instead of {final}")
white = [r for r in rows if float(r[5]) > 0.01]
for r in white[:5]:
    print(f"  at {r[0]} ms: white share {r[5]}")
content = next((int(r[0]) for r in rows if tuple(int(v) for v in r[1:5]) == final and float(r[5]) <= 0.01
                and float(r[6]) < 0.5), None)
print(f"content painted {content} ms after launch (limit {limit} ms), "
      f"{None if content is None else content - shown} ms after the window showed (limit {shown_limit} ms)")
ok = not bad and not white and content is not None and content <= limit and content - shown <= shown_limit
sys.exit(0 if ok else 1)
PY
SHOW_OK=$?
cp "$WORK/show.log" /tmp/stalls_show.log 2>/dev/null
SINCE=$(cat "$ARDMOOR_TEST_PROBE/stalls_since") || fail "the probe did not start its stall watch"

step "no long stall in the 10 s after start"
sleep $(python3 -c "import time; print(max(0.0, ($SINCE + 10.5e9 - time.monotonic_ns()) / 1e9))")
STALL=$(largest_stall "$SINCE")
echo "largest stall after start: $STALL ms (limit $STALL_LIMIT_MS ms)"
below "$STALL" "$STALL_LIMIT_MS" || { cat "$ARDMOOR_TEST_PROBE/stalls"; fail "the message thread stalled $STALL ms after start"; }

step "growing the window by its corner: painted at once, the next click is a click"
read -r _ WX WY WW WH < <("$XDRIVER" find "$TITLE")
CORNER_X=$((WX + WW - 6)) CORNER_Y=$((WY + WH - 6))
"$XDRIVER" drag $CORNER_X $CORNER_Y $((CORNER_X + 320)) $((CORNER_Y + 180))
RELEASED=$(monotonic_ns)
REPAINT=$("$XDRIVER" painted "$TITLE" "$WW" "$WH" "$THEME" 5000) || fail "the grown window was not painted: $REPAINT"
echo "grown window painted $REPAINT ms after the release (limit $REPAINT_LIMIT_MS ms)"
read -r _ _ _ GW GH < <("$XDRIVER" find "$TITLE")
echo "window ${WW}x${WH} -> ${GW}x${GH}"
[ "$GW" -gt "$WW" ] || fail "the window did not grow"
below "$REPAINT" "$REPAINT_LIMIT_MS" || fail "the grown window took $REPAINT ms to paint"
# A click on the model button within 2 s of the release opens the model selector and leaves the size alone.
sleep 0.4
# The model button sits centred 165 reference pixels (of 900) below the top of the amplifier page.
PAGE_X=$(field_of x "name=Amp View") && PAGE_Y=$(field_of y "name=Amp View") && PAGE_W=$(field_of w "name=Amp View") \
    && PAGE_H=$(field_of h "name=Amp View") || fail "no amplifier page"
CLICKED=$(now_ms)
"$XDRIVER" click $((PAGE_X + PAGE_W / 2)) $((PAGE_Y + PAGE_H * 165 / 900))
wait_for 3 ui at class=ModelSelectorComponent || fail "the click after resizing did not open the model selector"
echo "model selector shown within $(( $(now_ms) - CLICKED )) ms of the click (probe refresh 200 ms)"
read -r _ _ _ CW CH < <("$XDRIVER" find "$TITLE")
[ "$CW" -eq "$GW" ] && [ "$CH" -eq "$GH" ] || fail "the click resized the window (${GW}x${GH} -> ${CW}x${CH})"
"$XDRIVER" key Escape

step "no long stall in the 10 s after the resize"
sleep $(python3 -c "import time; print(max(0.0, ($RELEASED + 10.5e9 - time.monotonic_ns()) / 1e9))")
STALL=$(largest_stall "$RELEASED")
echo "largest stall after the resize: $STALL ms (limit $STALL_LIMIT_MS ms)"
below "$STALL" "$STALL_LIMIT_MS" || { cat "$ARDMOOR_TEST_PROBE/stalls"; fail "the message thread stalled $STALL ms after the resize"; }

[ "$SHOW_OK" -eq 0 ] || fail "the first show went wrong (see its step)"
echo "PASS"
