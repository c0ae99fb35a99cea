#!/bin/sh
# CPU time the program spends while nothing sounds, over 10 s, against a private PulseAudio server (or the
# server SOUND_SERVER names, as in the sound-server tests) with a null sink: the real program (offscreen, its default tune open and nothing played), and the sound
# player with both outputs open and no source sounding (the output side alone).
# Usage: idle_cpu.sh <piano binary> <audio_sound_probe> [seconds]. Prints "% of a core" per process.

piano=$1
probe=$2
seconds=${3:-10}
work=$(mktemp -d)
trap 'end_peers $pids $(server_pids)' EXIT
. "$(dirname "$0")/../../tests/support/peers.sh"
. "$(dirname "$0")/../../tests/support/pulse_server.sh"
. "$(dirname "$0")/../../tests/support/pipewire_server.sh"
. "$(dirname "$0")/../../tests/support/sound_server.sh"
server_start out || { echo "the sound server did not start"; exit 1; }

# utime + stime of a process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
measure() {
    sleep 3 # start-up and the SoundFont load are not idle
    before=$(ticks "$1")
    sleep "$seconds"
    after=$(ticks "$1")
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

QT_QPA_PLATFORM=offscreen TMPDIR="$work" "$piano" >"$work/piano.log" 2>&1 &
pids="$!"
echo "idle CPU, the program: $(measure "$pids") % of a core over $seconds s"
kill $pids; wait $pids 2>/dev/null
"$probe" --silent >"$work/probe.log" 2>&1 &
pids="$!"
echo "idle CPU, the outputs alone: $(measure "$pids") % of a core over $seconds s"
