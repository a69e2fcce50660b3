#!/bin/sh
# Builds the demo and renders the show offline from the source tree, where data/ and sdr/
# live: gourdfall.mp4 by default. Extra arguments go to the capture, e.g. "--size 1920x1080"
# or "--png frames", "--force" to replace an earlier one; "--help" lists them. Needs no
# display. Names of files and folders (-o, --png, the segments of --join) stay relative to
# where this script was run: the capture makes them absolute against GOURDFALL_START_DIR.
set -eu
GOURDFALL_START_DIR=$(pwd)
export GOURDFALL_START_DIR
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" run gourdfall-capture -- "$@"
cd "$root"
exec "$root/build/src/capture/gourdfall-capture" "$@"
