#!/usr/bin/env bash
# Builds everything and runs every test:
#   1. the JUCE-free libraries, their tests and the fuzzers under ASan+UBSan (clang),
#   2. the stress tests of the lock-free hand-overs and of the application's threads under ThreadSanitizer
#      (CTest sets TSAN_OPTIONS with the suppressions of tests/tsan.supp),
#   3. the full build (application, libraries, tests, benchmarks) and all its tests.
# Each build and each test run prints its wall-clock and CPU time; a table of them and each test stage's
# slowest tests end the run. CORVANE_JOBS sets the parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh

jobs="${CORVANE_JOBS:-$(nproc)}"
export CTEST_OUTPUT_ON_FAILURE=1
status=0
run_start=$SECONDS
timings=()

# timed <label> <command...>: runs the command, then prints and records its wall-clock and CPU seconds.
timed() {
    local label="$1"; shift
    local start=$SECONDS cpu_before cpu_after rc=0
    cpu_before=$(children_cpu)
    "$@" || rc=$?
    cpu_after=$(children_cpu)
    local line
    line=$(printf '%-18s %6d s wall %7d s CPU' "$label" $((SECONDS - start)) $((cpu_after - cpu_before)))
    echo "-- $line"
    timings+=("$line")
    return "$rc"
}
# The CPU seconds (user + system) used so far by this script's finished children (also when called in a
# command substitution: $$ stays this script).
children_cpu() {
    awk -v tick="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%d\n", ($14 + $15) / tick }' "/proc/$$/stat"
}
# slowest <build dir>: the ten tests that took longest in the last run there.
slowest() {
    local data="$1/Testing/Temporary/CTestCostData.txt"
    [ -f "$data" ] || return 0
    echo "-- slowest tests in $1 (seconds):"
    # awk reads sort's whole output (head would close the pipe early: a SIGPIPE that pipefail makes fatal).
    awk '/^---/ { exit } NF == 3 { printf "%.1f %s\n", $3, $1 }' "$data" | sort -rn |
        awk 'NR <= 10 { printf "--   %8s  %s\n", $1, $2 }'
}

# The instrumented builds only need line tables for their reports; -O1 keeps them quick to compile.
instrumented=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_WITH_JUCE=OFF -DCORVANE_BUILD_BENCH=OFF
              "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only"
              "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only")

configure() { # <build dir> <cmake args...>
    local dir="$1"; shift
    # Each build is made once from scratch here: batched compiles (see CORVANE_BATCH_COMPILE).
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BATCH_COMPILE=ON "$@" > /dev/null
}
sanitize_tests() (
    cd build/sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest -j "$jobs"
)
tsan_tests() ( cd build/tsan && ctest -j "$jobs" --no-tests=ignore )
release_tests() ( cd build/release && ctest -j "$jobs" )

echo "== JUCE-free libraries under AddressSanitizer + UndefinedBehaviorSanitizer, and the fuzzers"
configure build/sanitize "${instrumented[@]}" -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON
timed "sanitize build" cmake --build build/sanitize -j "$jobs"
timed "sanitize tests" sanitize_tests || status=1

echo "== Stress tests under ThreadSanitizer"
# The full JUCE, for the application's own stress test (the processor with its real chain, MIDI binder,
# preset manager and message loop); JUCE's graphics and user-interface modules are compiled without the
# sanitizer, the rest of JUCE and all of the project's code with it (see cmake/JuceLib.cmake).
configure build/tsan "${instrumented[@]}" -DCORVANE_TSAN=ON -DCORVANE_WITH_JUCE=ON
timed "tsan build" cmake --build build/tsan -j "$jobs" --target all_tests
timed "tsan tests" tsan_tests || status=1

echo "== Full build and tests"
# Line tables only: enough for a failure's backtrace, and much less to write and link.
configure build/release "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
timed "release build" cmake --build build/release -j "$jobs"
timed "release tests" release_tests || status=1

echo "== Times ($jobs jobs)"
for dir in build/sanitize build/tsan build/release; do slowest "$dir"; done
printf -- '-- %s\n' "${timings[@]}"
printf -- '-- %-18s %6d s wall\n' "total" $((SECONDS - run_start))
exit "$status"
