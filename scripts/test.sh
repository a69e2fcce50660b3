#!/bin/sh
# Installs what the tests need, builds everything, checks the sources' format and runs every test. GL tests need a
# display: a private Xvfb server is started for the run, so this works on a headless machine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
"$root/scripts/check-format.sh"
"$root/scripts/headless.sh" \
    ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
