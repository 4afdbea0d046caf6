#!/bin/sh
# Renders every picture of the image archives and the look and feel's widgets to PNG files
# (build/<dir>/gallery), and refreshes the overview image under docs/.
#   scripts/render-art-gallery.sh [build dir]      (default: build/release)
set -eu
cd "$(dirname "$0")/.."
build="${1:-build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target art_gallery -j4
# alert boxes lay themselves out on a display: use a virtual one
xvfb-run -a "$build/tools/art_gallery" "$build/Resources" "$build/gallery"
mkdir -p docs
cp "$build/gallery/overview.png" docs/art-overview.png
echo "gallery in $build/gallery; overview copied to docs/art-overview.png"
