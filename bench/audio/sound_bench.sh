#!/bin/sh
# The sound figures beside the ones measured before the outputs were split (one SDL stream of 256 frames):
# idle CPU, the keyboard's latency once settled, dropouts per minute of the accompaniment and of a held
# organ note, through a private PulseAudio server with null sinks on this machine.
# Usage: sound_bench.sh <build dir, e.g. build/default> [seconds of accompaniment, 60 by default]
# Memory is the real program's after start and a first note (bench/midi/memory.sh, which measures more);
# MEMORY_BENCH may name another command whose last line is the figure.

build=$1
seconds=${2:-60}
here=$(dirname "$0")
piano=$build/app/piano
probe=$build/tests/audio/audio_sound_probe
count=$build/tests/audio/audio_dropout_count
for f in "$piano" "$probe" "$count"; do
    [ -x "$f" ] || { echo "missing $f: build the piano, audio_sound_probe and audio_dropout_count first"; exit 1; }
done
out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$here/idle_cpu.sh" "$piano" "$probe" 10 | tee "$out"
idle=$(awk '/the program:/ { print $5 }' "$out")
idle_outputs=$(awk '/the outputs alone:/ { print $6 }' "$out")
ACCOMPANIMENT_SECONDS=$seconds KEYBOARD_SECONDS=$((seconds / 2)) "$here/../../tests/audio/dropouts_test.sh" "$count" --piano "$piano" | tee "$out"
acc=$(awk '/^accompaniment:/ { print $2 }' "$out")
kbd=$(awk '/^keyboard:/ { print $2 }' "$out")
latency=$(awk '/^keyboard:/ { sub(/.*settled at /, ""); print $1 }' "$out")
# Set apart from the default: the awk program's braces would end a ${...:=...} expansion early.
if [ -z "${MEMORY_BENCH:-}" ]; then
    MEMORY_BENCH="$here/../midi/memory.sh $build 0 | awk '/^after a first note:/ { print \$5, \$6 }'"
fi
memory="$(sh -c "$MEMORY_BENCH" | tail -n 1)"

echo
echo "figure                                   before                     now"
printf '%-40s %-26s %s\n' "resident memory after start + one note" "216 MB" "$memory"
printf '%-40s %-26s %s\n' "idle CPU (nothing sounding)" "2.5 % of a core" "${idle} % (outputs alone ${idle_outputs} %)"
printf '%-40s %-26s %s\n' "keyboard latency" "2.7 ms buffer" "${latency} ms settled (buffer + block + server)"
awk -v a="$acc" -v k="$kbd" -v s="$seconds" 'BEGIN {
    printf "%-40s %-26s %.1f\n", "accompaniment dropouts per minute", "~600 (~100 in 10 s)", a * 60 / s
    printf "%-40s %-26s %.1f (after a 10 s settle)\n", "organ note dropouts per minute", "~600 (~100 in 10 s)", k * 60 / (s / 2)
}'
