#!/bin/sh
# Installs what the tests need, builds everything, checks the sources' format and runs the
# tests. GL tests need a display: a private Xvfb server is started for the run, so this works
# on a headless machine.
# usage: scripts/test.sh [fast | rest]
#   fast: only the tests that need no GL context, X display or sound device (none of the
#         labels gl, display, audio), run with no display; rest: only those; default: all
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tier=${1:-all}
devices='^(gl|display|audio)$'
case $tier in
fast) set -- -LE "$devices" ;;
rest) set -- -L "$devices" ;;
all) set -- ;;
*)
    echo "usage: scripts/test.sh [fast | rest]" >&2
    exit 2
    ;;
esac
"$root/scripts/build.sh"
"$root/scripts/check-format.sh"
if [ "$tier" = fast ]; then
    env -u DISPLAY ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" "$@"
else
    "$root/scripts/headless.sh" \
        ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" "$@"
fi
