#!/bin/sh
# Builds the demo and starts the studio from the source tree, where data/ and sdr/ live:
# saving the script, a shader or an image there shows at once. Extra arguments go to the
# studio, e.g. "-w --at 20"; "--help" lists them.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" build gourdfall-studio -- "$@"
cd "$root"
exec "$root/build/src/studio/gourdfall-studio" "$@"
