#!/bin/sh
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each one for the given
# number of seconds (default 30) from its seeds, two at a time. Every input that a run finds
# a fault with is left in build-fuzz/findings/<target>/; copy it into the target's
# regressions/ folder beside seeds/, where the normal test build replays it.
# Usage: scripts/fuzz.sh [seconds] [target ...]   (JOBS=n runs n targets at a time)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-30}
[ $# -gt 0 ] && shift
# the mesh target draws through GLUT: give it a display
if [ -z "${DISPLAY:-}" ]; then
    exec "$root/scripts/headless.sh" "$0" "$secs" "$@"
fi
"$root/scripts/install-deps.sh"

out=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGOURDFALL_FUZZ=ON -DGOURDFALL_BENCH=OFF
cmake --build "$out" -j "$(nproc)" --target fuzz_targets

export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LP_NUM_THREADS=0

# run_one binary inputs-dir [seed-dir ...]: one bounded run, its figures from the final stats
run_one() {
    name=$(basename "$1")
    bin=$1
    inputs=$2
    shift 2
    mkdir -p "$out/corpus/$name" "$out/findings/$name"
    # past findings are seeds too: a run starts from where the last faults were
    [ -d "$inputs/regressions" ] && set -- "$@" "$inputs/regressions"
    status=0
    "$bin" "$out/corpus/$name" "$inputs/seeds" "$@" -max_total_time="$secs" -timeout=10 \
        -rss_limit_mb=2560 -close_fd_mask=3 -print_final_stats=1 \
        -artifact_prefix="$out/findings/$name/" > "$out/findings/$name.log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/findings/$name.log")
    if [ $status -eq 0 ]; then
        echo "$name: ${runs:-?} runs in $secs s, no finding"
    else
        echo "$name: FAULT after ${runs:-?} runs (status $status); log $out/findings/$name.log:"
        grep -E "ERROR|SUMMARY|Test unit written" "$out/findings/$name.log" | head -5
    fi
    return $status
}

# batches of $JOBS targets, each batch waited for before the next starts
jobs=${JOBS:-2}
failed=0
pids=""
mkdir -p "$out/findings"
rm -f "$out"/findings/*.summary
while read -r bin inputs extra; do
    if [ $# -gt 0 ]; then
        case " $* " in *" $(basename "$bin") "*) ;; *) continue ;; esac
    fi
    # $extra is the target's further seed folders, one word each
    # shellcheck disable=SC2086
    run_one "$bin" "$inputs" $extra > "$out/findings/$(basename "$bin").summary" &
    pids="$pids $!"
    if [ "$(echo "$pids" | wc -w)" -ge "$jobs" ]; then
        for p in $pids; do wait "$p" || failed=1; done
        pids=""
    fi
done < "$out/fuzz_targets.txt"
for p in $pids; do wait "$p" || failed=1; done
cat "$out"/findings/*.summary
exit $failed
