#!/usr/bin/env bash
# Draws the pedal board in the window (overdrive and delay on, the delay following the tempo) and the delay
# pedal close up in both time modes, with the generated picture archives, and copies the pictures to
# docs/pedals/.
# Usage: scripts/pedals-screenshots.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$build" --target app_tests -j "${CORVANE_JOBS:-4}"
"$build/tests/app_tests" --gtest_filter='PedalsSnapshots.*'
mkdir -p docs/pedals
for f in "$build"/snapshots/pedals-*.png; do
    cp "$f" docs/pedals/
    echo "docs/pedals/$(basename "$f")"
done
