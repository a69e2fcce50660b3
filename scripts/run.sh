#!/bin/sh
# Builds the demo and starts the show from the source tree, where data/ and sdr/ live.
# Extra arguments go to the program, e.g. "-w" for a window instead of full screen.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" run gourdfall -- "$@"
cd "$root"
exec "$root/build/src/gourdfall" "$@"
