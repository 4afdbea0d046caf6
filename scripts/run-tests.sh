#!/usr/bin/env bash
# Builds everything and runs every test:
#   1. the JUCE-free libraries, their tests and the fuzzers under ASan+UBSan (clang),
#   2. the stress tests of the lock-free hand-overs and of the application's threads under ThreadSanitizer
#      (CTest sets TSAN_OPTIONS with the suppressions of tests/tsan.supp),
#   3. the full build (application, libraries, tests, benchmarks) and all its tests; its CTest summary ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh

jobs="${CORVANE_JOBS:-$(nproc)}"
export CTEST_OUTPUT_ON_FAILURE=1
status=0

# The instrumented builds only need line tables for their reports; -O1 keeps them quick to compile.
instrumented=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_WITH_JUCE=OFF -DCORVANE_BUILD_BENCH=OFF
              "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only"
              "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only")

configure() { # <build dir> <cmake args...>
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > /dev/null
}

echo "== JUCE-free libraries under AddressSanitizer + UndefinedBehaviorSanitizer, and the fuzzers"
configure build/sanitize "${instrumented[@]}" -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON
cmake --build build/sanitize -j "$jobs"
(cd build/sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest -j "$jobs") || status=1

echo "== Stress tests under ThreadSanitizer"
# The full JUCE, for the application's own stress test (the processor with its real chain, MIDI binder,
# preset manager and message loop); JUCE's graphics and user-interface modules are compiled without the
# sanitizer, the rest of JUCE and all of the project's code with it (see cmake/JuceLib.cmake).
configure build/tsan "${instrumented[@]}" -DCORVANE_TSAN=ON -DCORVANE_WITH_JUCE=ON
cmake --build build/tsan -j "$jobs" --target all_tests
(cd build/tsan && ctest -j "$jobs" --no-tests=ignore) || status=1

echo "== Full build and tests"
configure build/release
cmake --build build/release -j "$jobs"
(cd build/release && ctest -j "$jobs") || status=1
exit "$status"
