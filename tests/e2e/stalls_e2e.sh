#!/usr/bin/env bash
# End to end, the main window's first show and how it keeps up, under the openbox window manager:
# - the window shows once, at its place and size, never white, and with its content painted soon after launch;
# - the message thread never stalls long, from the window's first paint (the start's rest after the show
#   counts), through a drag of the window's corner and a resize by the window manager, to 10 s after each:
#   a library preloaded into the application times each stretch the main thread spends between two turns of
#   its event loop (round trips to the X server included), and the application's probe notes every time a
#   5 ms timer came late (which also counts the time its threads waited for a processor);
# - while the corner is dragged the window follows the pointer and its top-left corner stays put; its final
#   size and picture come soon after the release, and a click right after is taken as a click (the window
#   keeps its size); a resize by the window manager is painted whole as soon.
# Prints every figure it measures. The goals are content within 1 s of launch, main-thread stretches of at
# most 50 ms, the window within 48 px of the pointer and a final picture within 100 ms on an idle machine.
# On two cores of a machine running three times as many jobs as it has cores the window does not reach them
# all (stretches of 35-55 ms during a resize and some longer outside it while the process waits for a
# processor, up to 46 px behind the pointer, the final picture 0.1-0.5 s after a release); the
# default limits hold what it does there with room, and fail the synchronous repaint at every drag event it
# once made (0.7-1.4 s); painting every control at each new size, as it did before it stretched its last
# frame, showed stretches of 170-210 ms and the final picture 1-1.4 s after a release on that machine.
# Run with STALL_LIMIT_MS=50 SETTLE_LIMIT_MS=100 LAG_LIMIT_PX=48 to hold it to the goals
# (STALL_LIMIT_MS, LATE_TIMER_LIMIT_MS, SETTLE_LIMIT_MS, LAG_LIMIT_PX, SHOWN_TO_CONTENT_LIMIT_MS and
# CONTENT_LIMIT_MS override them; the last counts from launch, so it includes building the processor,
# which a busy machine slows most: 4 s is several times what the main thread spends before the window
# shows, is met with room by a machine running one and a half times as many jobs as it has cores, and
# fails a start-up that slips back to the 4-5 s such a machine used to see).
#
# Usage: stalls_e2e.sh <application> <xdriver> <ui_probe.py>
# Exit 77 (skipped) when Xvfb, jackd or openbox cannot start here.
set -u
APP=$1
XDRIVER=$2
UI=$3
STALL_LIMIT_MS=${STALL_LIMIT_MS:-250}
LATE_TIMER_LIMIT_MS=${LATE_TIMER_LIMIT_MS:-700}
SETTLE_LIMIT_MS=${SETTLE_LIMIT_MS:-1500}
LAG_LIMIT_PX=${LAG_LIMIT_PX:-180}
SHOWN_TO_CONTENT_LIMIT_MS=${SHOWN_TO_CONTENT_LIMIT_MS:-1000}
CONTENT_LIMIT_MS=${CONTENT_LIMIT_MS:-4000}
THEME=151515 # the pages' background colour, which X fills the window with until it paints
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup stalls
source "$(dirname "$0")/probe_lib.sh"
# The application's main-thread stretches, timed by a library preloaded into it (built beside the X driver).
STRETCH_TIMER="$(dirname "$XDRIVER")/libardmoor_stretch_timer.so"
[ -f "$STRETCH_TIMER" ] || fail "no stretch timer at $STRETCH_TIMER"
STRETCHES=$WORK/stretches
APP_PREFIX=(env "LD_PRELOAD=$STRETCH_TIMER" "ARDMOOR_STRETCHES=$STRETCHES" "${APP_PREFIX[@]}")

command -v openbox >/dev/null || skip "openbox is not installed"
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
wait_for 10 "$XDRIVER" wm || skip "openbox did not start: $(tail -2 "$WORK/openbox.log")"

monotonic_ns() { python3 -c 'import time; print(time.monotonic_ns())'; }
# The largest stretch of <file> ("<ns at its end> <ms>" lines) within <from ns> .. <to ns>, in ms (0 for
# none): only the part inside counts (the start's work before the first paint is not the window's). Each
# above 40 ms is described on stderr.
largest_stall()
{
    python3 - "$1" "$2" "$3" <<'PY'
import os, sys
start, end = int(sys.argv[2]), int(sys.argv[3])
largest = 0.0
if os.path.exists(sys.argv[1]):
    for line in open(sys.argv[1]):
        parts = line.split()
        if len(parts) != 2:
            continue
        at, ms = int(parts[0]), float(parts[1])
        inside = (min(at, end) - max(at - ms * 1e6, start)) / 1e6
        if inside > 0:
            largest = max(largest, inside)
            if inside > 40:
                print(f"  {inside:.0f} ms ending {(at - start) / 1e6:.0f} ms in", file=sys.stderr)
print(f"{largest:.0f}")
PY
}
# Judges <from ns> .. <to ns>: the main thread's longest stretch between two turns of its event loop (the
# preloaded timer; STALL_LIMIT_MS) and how late the probe's 5 ms timer came at most (which also counts the
# time the process's threads waited for a processor; LATE_TIMER_LIMIT_MS): judge <from> <to> <what>.
judge()
{
    local stretch late
    stretch=$(largest_stall "$STRETCHES" "$1" "$2")
    late=$(largest_stall "$ARDMOOR_TEST_PROBE/stalls" "$1" "$2" 2>/dev/null)
    echo "longest main-thread stretch $3: $stretch ms (limit $STALL_LIMIT_MS ms); probe timer late by up to $late ms (limit $LATE_TIMER_LIMIT_MS ms)"
    below "$stretch" "$STALL_LIMIT_MS" || fault "the message thread was busy for $stretch ms $3"
    below "$late" "$LATE_TIMER_LIMIT_MS" || fault "the message thread answered a timer $late ms late $3"
}
# Sleeps until <from ns> + 10.5 s, then judges the 10 s from <from ns>: check_stalls <from ns> <what>.
check_stalls()
{
    sleep "$(python3 -c "import time; print(max(0.0, ($1 + 10.5e9 - time.monotonic_ns()) / 1e9))")"
    judge "$1" $(($1 + 10000000000)) "$2"
}
# Reads the looks of "xdriver dragwatch" or "watch" (file, the release's ms or 0, the size before) and prints
# when the window reached its final size and when its pixels last changed, in ms after the release; exit 1
# when either is later than SETTLE_LIMIT_MS or the window was never painted whole.
settled()
{
    python3 - "$1" "$2" "$SETTLE_LIMIT_MS" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1]) if l.split()[1:2] == ["r"]]
released, limit = int(sys.argv[2]), int(sys.argv[3])
rows = [r for r in rows if float(r[8]) >= 0]
if not rows:
    sys.exit("no look at the window after the release")
final = rows[-1][6:8]
sized = next(int(r[0]) for r in rows if r[6:8] == final and all(q[6:8] == final for q in rows[rows.index(r):]))
last = rows[-1][9]
settled_at = next(int(r[0]) for r in rows if all(q[9] == last for q in rows[rows.index(r):]))
whole = float(rows[-1][8]) <= 0.05
print(f"final size {'x'.join(final)} {sized - released} ms after the release, final picture {settled_at - released} ms "
      f"after it (limit {limit} ms){'' if whole else ', NOT painted whole'}")
sys.exit(0 if whole and sized - released <= limit and settled_at - released <= limit else 1)
PY
}
below() { python3 -c "import sys; sys.exit(0 if float('$1') <= float('$2') else 1)"; }
# A measured fault: noted, and the run goes on to measure the rest (it fails at its end).
FAULTS=()
fault() { echo "FAULT: $*"; FAULTS+=("$*"); }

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
SINCE=$(cat "$ARDMOOR_TEST_PROBE/stalls_since") || fail "the probe did not start its stall watch"

step "no long stall from the first paint to 10 s after it (the start's rest included)"
check_stalls "$SINCE" "in the 10 s from the first paint"

step "growing the window by its corner: it follows the pointer, its final picture comes at once"
read -r _ WX WY WW WH < <("$XDRIVER" find "$TITLE")
CORNER_X=$((WX + WW - 6)) CORNER_Y=$((WY + WH - 6))
"$XDRIVER" dragwatch "$TITLE" $CORNER_X $CORNER_Y $((CORNER_X + 320)) $((CORNER_Y + 180)) "$WW" "$WH" "$THEME" 1500 \
    >"$WORK/drag.log"
python3 - "$WORK/drag.log" "$WX" "$WY" "$WW" "$WH" "$CORNER_X" "$CORNER_Y" "$LAG_LIMIT_PX" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
wx, wy, ww, wh, cx, cy, limit = (int(v) for v in sys.argv[2:9])
drag = [r for r in rows if r[1] == "d"]
ok = True
# How far the window's corner trails the pointer (along the larger of the two), at each look while the
# button is down; the first two looks may come before the window saw any motion. The window stops growing
# at the bottom of the screen (1080 pixels high, e2e_lib.sh), keeping its shape: where the pointer goes
# beyond, the corner follows it only that far.
def lag(r):
    want_h = min(wh + int(r[3]) - cy, 1080 - wy)
    want_w = min(ww + int(r[2]) - cx, round(want_h * ww / wh))
    return max(want_w - int(r[6]), want_h - int(r[7]))
lags = [lag(r) for r in drag]
print("corner behind the pointer while dragging (px): " + " ".join(str(v) for v in lags))
if max(lags[2:]) > limit:
    print(f"the window trailed the pointer by up to {max(lags[2:])} px (limit {limit} px)")
    ok = False
moved = sorted({(int(r[4]) - wx, int(r[5]) - wy) for r in rows if r[1] in ("d", "r")})
if moved != [(0, 0)]:
    print(f"the window's top-left corner moved during the drag: offsets {moved}")
    ok = False
sys.exit(0 if ok else 1)
PY
DRAG_OK=$?
PRESSED=$(awk '$2 == "P" { print $3 }' "$WORK/drag.log")
RELEASED_MS=$(awk '$2 == "R" { print $1 }' "$WORK/drag.log")
RELEASED=$(awk '$2 == "R" { print $3 }' "$WORK/drag.log")
settled "$WORK/drag.log" "$RELEASED_MS" || DRAG_OK=1
read -r _ _ _ GW GH < <("$XDRIVER" find "$TITLE")
echo "window ${WW}x${WH} -> ${GW}x${GH}"
[ "$GW" -gt "$WW" ] || fail "the window did not grow"
[ $((WY + GH)) -le 1080 ] || fault "the window grew beyond the bottom of the screen"
[ "$DRAG_OK" -eq 0 ] || fault "the window did not keep up with the drag (see above)"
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

step "no long stall from the press on the corner to 10 s after the release"
judge "$PRESSED" "$RELEASED" "while dragging"
check_stalls "$RELEASED" "in the 10 s after the release"

step "a resize by the window manager: painted whole at once, no long stall"
read -r _ _ _ RW RH < <("$XDRIVER" find "$TITLE")
ASKED=$(monotonic_ns)
"$XDRIVER" resize "$TITLE" 1600 950 || fail "no window to resize"
"$XDRIVER" watch "$TITLE" "$RW" "$RH" "$THEME" 1500 >"$WORK/resize.log"
read -r _ _ _ NW NH < <("$XDRIVER" find "$TITLE")
echo "window ${RW}x${RH} -> ${NW}x${NH}"
[ "$NW" -ne "$RW" ] || fail "the window manager's resize did not change the window"
settled "$WORK/resize.log" 0 || fault "the window did not settle soon after the window manager's resize"
check_stalls "$ASKED" "in the 10 s after the window manager's resize"

step "the whole run"
judge "$SINCE" "$(monotonic_ns)" "from the first paint to now"

[ "$SHOW_OK" -eq 0 ] || fault "the first show went wrong (see its step)"
[ ${#FAULTS[@]} -eq 0 ] || fail "${#FAULTS[@]} fault(s): $(printf '%s; ' "${FAULTS[@]}")"
echo "PASS"
