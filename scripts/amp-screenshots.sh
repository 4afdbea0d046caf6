#!/usr/bin/env bash
# Draws the amplifier page with the generated picture archives, each of the six faces and the model
# selector open over it, and copies the pictures to docs/amp/.
# Usage: scripts/amp-screenshots.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$build" --target app_tests -j "${CORVANE_JOBS:-4}"
"$build/tests/app_tests" --gtest_filter='AmpSnapshots.*'
mkdir -p docs/amp
for f in "$build"/snapshots/amp-*.png; do
    cp "$f" docs/amp/
    echo "docs/amp/$(basename "$f")"
done
