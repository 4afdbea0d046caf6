#!/usr/bin/env bash
# Runs the picture-drawing tests of app_tests (they draw with the generated picture archives and write
# <build>/snapshots/*.png) and copies the pictures whose names start with a prefix into a docs folder.
# Usage: scripts/snapshots-from-tests.sh <gtest filter> <picture name prefix> <docs folder> [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
filter=$1
prefix=$2
docs=$3
build="${4:-build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$build" --target app_tests -j "${CORVANE_JOBS:-4}"
"$build/tests/app_tests" --gtest_filter="$filter"
mkdir -p "$docs"
for f in "$build"/snapshots/"$prefix"*.png; do
    cp "$f" "$docs"/
    echo "$docs/$(basename "$f")"
done
