#!/bin/sh
# The studio's CPU use, in % of one core, paused (goal: under 10) and playing at half
# speed, for one or two studio programs measured in turn, round after round, with the
# median of each. Run under an X server of its own (scripts/headless.sh); sound goes to
# OpenAL Soft's wave backend. Usage: idle_cpu.sh STUDIO [OTHER_STUDIO] [ROUNDS]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
first=$1
second=${2:-}
rounds=${3:-3}
seconds=5
scratch=$(mktemp -d "${TMPDIR:-/tmp}/studio_cpu.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -r "$root/data" "$root/sdr" "$scratch/"
printf '[general]\ndrivers=wave\n[wave]\nfile=%s/out.wav\n' "$scratch" >"$scratch/alsoft.conf"

# user + system clock ticks of a process so far
ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# % of a core over $seconds
cpu_of() {
    t0=$(ticks "$1")
    sleep "$seconds"
    t1=$(ticks "$1")
    awk -v d=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
        'BEGIN { printf "%.1f\n", d * 100 / hz / s }'
}

# one run: "paused half_speed"
measure() {
    (cd "$scratch" && ALSOFT_CONF="$scratch/alsoft.conf" exec "$1" -w --at 30 >studio.out 2>&1) &
    pid=$!
    i=0
    until grep -q "max lights" "$scratch/studio.out" 2>/dev/null || [ $i -ge 600 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    sleep 1
    paused=$(cpu_of "$pid")
    xdotool key minus space
    half=$(cpu_of "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$paused $half"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

r=0
while [ $r -lt "$rounds" ]; do
    for program in "$first" $second; do
        measure "$program" >>"$scratch/$(echo "$program" | tr / _).runs"
    done
    r=$((r + 1))
done
for program in "$first" $second; do
    runs="$scratch/$(echo "$program" | tr / _).runs"
    printf '%s: paused %s %%, at half speed %s %% of a core (medians of %s runs of %s s)\n' \
        "$program" "$(cut -d' ' -f1 "$runs" | median)" "$(cut -d' ' -f2 "$runs" | median)" \
        "$rounds" "$seconds"
done
