#!/usr/bin/env bash
# Runs the app_tests snapshot tests matching a GoogleTest filter (they draw with the generated picture
# archives into <build>/snapshots/) and copies the pictures whose names start with a prefix to docs/<folder>/.
# Usage: scripts/snapshots-to-docs.sh <gtest filter> <picture prefix> <docs folder> [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
filter="$1"
prefix="$2"
folder="docs/$3"
build="${4:-build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$build" --target app_tests -j "${CORVANE_JOBS:-4}"
"$build/tests/app_tests" --gtest_filter="$filter"
mkdir -p "$folder"
for f in "$build/snapshots/$prefix"*.png; do
    cp "$f" "$folder/"
    echo "$folder/$(basename "$f")"
done
