#!/bin/sh
# Builds everything, checks the sources' format and runs every test. GL tests need a
# display: a private Xvfb server is started for the run, so this works on a headless machine.
# -noreset: by default the server resets whenever its last client leaves, and a program
# connecting in that moment is refused.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
"$root/scripts/check-format.sh"
xvfb-run -a -s "-screen 0 1280x720x24 -noreset" \
    ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
