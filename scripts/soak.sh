#!/bin/sh
# Soak run, not part of CI: the real show in a window under a private Xvfb server, with a
# timeline stretched to the given length (default 600 s) and its sound written by OpenAL
# Soft's wave backend. Samples the program's resident memory every few seconds and reports
# the memory curve, silent gaps in the sound and the exit status.
# Usage: scripts/soak.sh [seconds]   (uses build/, building it first when missing)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-600}
interval=5
bin=$root/build/src/gourdfall
gaps=$root/build/tests/soak/soak_audio_gaps
if [ ! -x "$bin" ] || [ ! -x "$gaps" ]; then
    "$root/scripts/build.sh"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/gourdfall-soak.XXXXXX")
cp -r "$root/data" "$root/sdr" "$scratch/"
# the show's own timeline, with one last event that lasts until the end of the soak
{ cat "$root/data/demo.script"; echo; echo "$((secs * 1000)) soak_end"; } > "$scratch/data/demo.script"
cat > "$scratch/alsoft.conf" <<CONF
[general]
drivers=wave
frequency=44100
channels=stereo
sample-type=int16
# dithering would hide digital silence, which is what a dropout leaves
dither=false
[wave]
file=$scratch/capture.wav
CONF

Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset 3> "$scratch/display" 2> "$scratch/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
while [ ! -s "$scratch/display" ]; do sleep 0.1; done

cd "$scratch"
# the software rasteriser's threads are kept few: the soak is about memory and sound
LP_NUM_THREADS=${LP_NUM_THREADS:-2} DISPLAY=:$(cat display) ALSOFT_CONF=$scratch/alsoft.conf "$bin" -w > stdout.txt 2> stderr.txt &
pid=$!
echo "soak: pid $pid, $secs s, scratch $scratch"

# resident memory in kB, one sample per line: seconds since start, VmRSS
start=$(date +%s)
: > rss.txt
while sleep $interval && kill -0 $pid 2>/dev/null; do
    now=$(( $(date +%s) - start ))
    rss=$(awk '/^VmRSS:/ { print $2 }' /proc/$pid/status 2>/dev/null || true)
    [ -n "$rss" ] && echo "$now $rss" >> rss.txt
    # a show that outlives its timeline by two minutes is hung
    if [ $now -gt $((secs + 120)) ]; then
        echo "soak: still running after $now s, killing it"
        kill -KILL $pid
    fi
done
status=0
wait $pid || status=$?

awk 'NR == 1 { first = $2; ft = $1 } $2 > max { max = $2; mt = $1 } { last = $2; lt = $1 }
     END { printf "resident memory: first %d kB (%d s), largest %d kB (%d s), last %d kB (%d s), %d samples\n",
                  first, ft, max, mt, last, lt, NR }' rss.txt
"$gaps" capture.wav data/duskmoor.ogg 50
echo "loops: $(grep -c 'audio stream looping' stdout.txt || true)"
echo "exit status: $status"
echo "stderr lines: $(wc -l < stderr.txt)"
