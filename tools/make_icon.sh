#!/bin/sh
# Renders the desktop icon, dist/gourdfall.png: the show's frame at 16 s (the big
# pumpkin facing the camera, its smaller ones behind), captured square at 256 x 256.
# Run from the source root after a build: tools/make_icon.sh [build dir]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$root"
"$build/src/capture/gourdfall-capture" -q --fps 10 --size 256x256 --from 16 --to 16.1 \
    --png "$work/frames"
cp "$work/frames/frame_000000.png" "$root/dist/gourdfall.png"
