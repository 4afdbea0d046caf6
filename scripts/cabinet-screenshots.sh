#!/usr/bin/env bash
# Draws the cabinet view (one slot on a built-in cabinet, the other on a user impulse response; then a
# stored file gone missing) with the generated picture archives and copies the pictures to docs/cabinet/.
# Usage: scripts/cabinet-screenshots.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$build" --target app_tests -j "${CORVANE_JOBS:-4}"
"$build/tests/app_tests" --gtest_filter='CabinetSnapshots.*'
mkdir -p docs/cabinet
for f in "$build"/snapshots/cabinet-*.png; do
    cp "$f" docs/cabinet/
    echo "docs/cabinet/$(basename "$f")"
done
