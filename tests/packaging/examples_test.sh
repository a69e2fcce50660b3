#!/bin/sh
# Builds the README's examples against an installed prefix, through find_package ("cmake")
# or pkg-config, and runs each; the audio one plays into OpenAL Soft's wave-file backend.
# usage: examples_test.sh cmake|pkg-config <source dir> <prefix> <work dir> <c++ compiler>
#        [libraries]  (default: all five; a prefix of shared libraries may hold fewer)
set -eu
mode=$1 src=$2 prefix=$3 work=$4 cxx=$5
libraries=${6:-linea picta dsys audio engine}
rm -rf "$work"
mkdir -p "$work"
cd "$work"

case $mode in
cmake)
    cmake -S "$src/examples" -B build -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
        -DGOURDFALL_EXAMPLES="$(echo "$libraries" | tr ' ' ';')"
    cmake --build build -j2
    bin=build
    ;;
pkg-config)
    export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
    for library in $libraries; do
        flags=$(pkg-config --cflags --libs "gourdfall-$library")
        echo "$library: $flags"
        # $flags is pkg-config's compiler and linker options, one word each
        # shellcheck disable=SC2086
        "$cxx" -std=c++17 -o "${library}_example" "$src/examples/${library}_example.cc" $flags
    done
    bin=.
    ;;
*)
    echo "examples_test.sh: unknown mode: $mode" >&2
    exit 2
    ;;
esac

printf '[general]\ndrivers=wave\n[wave]\nfile=%s/audio_example.wav\n' "$work" >alsoft.conf
export ALSOFT_CONF="$work/alsoft.conf"
# shared libraries are found where they were installed
export LD_LIBRARY_PATH="$prefix/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
for library in $libraries; do
    if [ "$library" = audio ]; then
        "$bin/audio_example" "$src/data/duskmoor.ogg"
        # a second of 44.1 kHz stereo 16-bit audio is far more than a wave header
        test "$(wc -c <audio_example.wav)" -gt 100000
    else
        "$bin/${library}_example"
    fi
done
