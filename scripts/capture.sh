#!/bin/sh
# Builds the demo and renders the show offline from the source tree, where data/ and sdr/
# live: gourdfall.mp4 by default. Extra arguments go to the capture, e.g. "--size 1920x1080"
# or "--png frames", "--force" to replace an earlier one; "--help" lists them. Needs no
# display. Names of files and folders (-o, --png, the segments of --join) stay relative to
# where this script was run.
set -eu
here=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"

# a relative name made absolute from here; "-" (stdout) and absolute names as they are
from_here() {
    case "$1" in
        /* | -) printf '%s' "$1" ;;
        *) printf '%s/%s' "$here" "$1" ;;
    esac
}

# the same arguments, with every name of a file or folder made absolute
count=$#
path_next=no value_next=no
while [ "$count" -gt 0 ]; do
    arg=$1
    shift
    count=$((count - 1))
    if [ "$path_next" = yes ]; then
        arg=$(from_here "$arg")
        path_next=no
    elif [ "$value_next" = yes ]; then
        value_next=no
    else
        case "$arg" in
            -o | --output | --png) path_next=yes ;;
            --output=* | --png=*) arg="${arg%%=*}=$(from_here "${arg#*=}")" ;;
            -o?*) arg="-o$(from_here "${arg#-o}")" ;;
            --fps | --size | --from | --to | --preset | --crf | --bitrate | --x264-preset | \
                --jobs | --segment | --supersample | --audio-rate) value_next=yes ;;
            -*) ;;
            *) arg=$(from_here "$arg") ;; # a segment to --join
        esac
    fi
    set -- "$@" "$arg"
done

cd "$root"
exec "$root/build/src/capture/gourdfall-capture" "$@"
