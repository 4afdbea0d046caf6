#!/usr/bin/env bash
# Times one cold CI run: a fresh clone of <commit> in a temporary folder, an empty compiler cache, the run
# pinned to the given CPUs with CORVANE_JOBS set to their number, and an empty home folder (as a fresh
# runner has: no settings, caches or banks left by earlier runs). Prints the run's own stage times and the
# total; the full log (every line stamped with the seconds since the start) is kept beside them.
#   scripts/measure-ci.sh [commit (default HEAD)] [cpus for taskset (default 0,1)]
set -uo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$repo" rev-parse "${1:-HEAD}")"
cpus="${2:-0,1}"
ncpus=$(taskset -c "$cpus" nproc)
work="$(mktemp -d "${TMPDIR:-/tmp}/measure-ci.XXXXXX")"
git clone -q --no-local "$repo" "$work/src"
git -C "$work/src" checkout -q --detach "$commit"
mkdir -p "$work/ccache" "$work/home"
log="$work/run.log"
echo "commit $commit, cpus $cpus ($ncpus), cache $work/ccache, log $log"
start=$(date +%s)
(cd "$work/src" && HOME="$work/home" CCACHE_DIR="$work/ccache" CORVANE_JOBS="$ncpus" taskset -c "$cpus" ./.ci/run 2>&1) |
    while IFS= read -r line; do printf '%6d %s\n' $(( $(date +%s) - start )) "$line"; done > "$log"
rc=${PIPESTATUS[0]}
total=$(( $(date +%s) - start ))
grep -E '^ *[0-9]+ (==|-- )' "$log"
for dir in sanitize tsan release; do
    ninja_log="$work/src/build/$dir/.ninja_log"
    [ -f "$ninja_log" ] || continue
    echo "slowest build steps in build/$dir (seconds):"
    awk -F '\t' 'NR > 1 { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$ninja_log" | sort -rn | head -10
done
grep -E 'tests passed|tests failed' "$log"
printf 'total %d s (%d min %d s), exit %d\n' "$total" $((total / 60)) $((total % 60)) "$rc"
exit "$rc"
