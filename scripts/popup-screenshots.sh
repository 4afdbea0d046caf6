#!/usr/bin/env bash
# Draws every pop-up panel (tuner, tuner over the dimmed editor, mini tuner, input level, MIDI bindings on
# both tabs) with the generated picture archives and copies the pictures to docs/popups/.
# Usage: scripts/popup-screenshots.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$build" --target app_tests -j "${CORVANE_JOBS:-4}"
"$build/tests/app_tests" --gtest_filter='PopupSnapshots.*'
mkdir -p docs/popups
for f in "$build"/snapshots/popup-*.png; do
    cp "$f" docs/popups/
    echo "docs/popups/$(basename "$f")"
done
