#!/bin/sh
# Builds and runs the checked test runs: the whole suite under AddressSanitizer with
# UndefinedBehaviorSanitizer (build-asan/), and the tests labelled tsan, the ones with threads
# of our own, under ThreadSanitizer (build-tsan/). Any report fails the run; the reports that
# come from the GL driver or OpenAL alone are listed in tests/sanitizers/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGOURDFALL_ASAN=ON -DGOURDFALL_BENCH=OFF
cmake --build "$root/build-asan" -j "$jobs"
"$root/scripts/headless.sh" \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGOURDFALL_TSAN=ON -DGOURDFALL_BENCH=OFF
cmake --build "$root/build-tsan" -j "$jobs" --target tsan_tests
"$root/scripts/headless.sh" \
    ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -L '^tsan$'
