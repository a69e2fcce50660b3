#!/bin/sh
# Builds the demo and starts the show from the source tree, where data/ and sdr/ live.
# Extra arguments go to the program, e.g. "-w" for a window instead of full screen.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
if [ ! -x "$root/build/src/gourdfall" ]; then
    echo "the demo program is not part of the tree yet: the libraries are built"
    exit 0
fi
cd "$root"
exec "$root/build/src/gourdfall" "$@"
