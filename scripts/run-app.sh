#!/usr/bin/env bash
# Builds the stand-alone application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/release --target QRVVelmoraArdmoor -j "${CORVANE_JOBS:-$(nproc)}"
exec build/release/ardmoor "$@"
