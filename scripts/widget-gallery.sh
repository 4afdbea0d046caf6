#!/usr/bin/env bash
# Draws the widget gallery (knobs, toggles, a switch, a level meter, the tuner meter) with the generated
# picture archives and copies it to docs/widgets/widget-gallery.png. Usage: scripts/widget-gallery.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$build" --target app_tests -j "${CORVANE_JOBS:-4}"
"$build/tests/app_tests" --gtest_filter='WidgetGallery.*'
mkdir -p docs/widgets
cp "$build/snapshots/widget-gallery.png" docs/widgets/widget-gallery.png
echo "docs/widgets/widget-gallery.png"
