#!/bin/sh
# Builds the demo and renders the show offline from the source tree, where data/ and sdr/
# live: gourdfall.mp4 by default. Extra arguments go to the capture, e.g. "--size 1920x1080"
# or "--png frames", "--force" to replace an earlier one; "--help" lists them. Needs no
# display.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
cd "$root"
exec "$root/build/src/capture/gourdfall-capture" "$@"
