#!/bin/sh
# Sound through a real sound server on this machine, as the user hears it: a private PulseAudio server with
# one null sink for the accompaniment and one for the keyboard, each recorded from its monitor. The
# accompaniment plays a 1 kHz tone from a 48 kHz wav while the keyboard's synthesizer holds an organ note;
# a discontinuity counter finds every gap and jump. The accompaniment must play 60 s without one; the
# keyboard, which starts at a few milliseconds and raises its buffer as the machine makes it underrun,
# may drop out once in the 30 s after a 10 s settle.
# Usage: dropouts_test.sh <audio_sound_probe> <audio_dropout_count> [probe options, e.g. --old-sdl]
# Prints the figures the benchmark reports. Exits 77 (skipped) when PulseAudio or sox is not installed.

probe=$1
count=$2
shift 2
for tool in pulseaudio pactl parec sox; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pulse_pid=
cleanup() {
    [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
    [ -n "$recorder_a" ] && kill "$recorder_a" 2>/dev/null
    [ -n "$recorder_k" ] && kill "$recorder_k" 2>/dev/null
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for log in "$work"/*.log; do echo "--- $log"; tail -n 20 "$log"; done; exit 1; }
. "$(dirname "$0")/pulse_server.sh"

accompaniment_seconds=${ACCOMPANIMENT_SECONDS:-60}
settle_seconds=10
keyboard_seconds=${KEYBOARD_SECONDS:-30}
play_seconds=$((accompaniment_seconds + 4))

sox -n -r 48000 -b 16 -c 2 "$work/tone.wav" synth $((play_seconds + 5)) sine 1000 vol 0.5 || fail "sox"
pulse_start acc kbd:production || fail "PulseAudio did not start"
record acc "$work/acc.raw"; recorder_a=$recorder
record kbd "$work/kbd.raw"; recorder_k=$recorder
sleep 0.5
# Church organ (instrument 20), middle C.
"$probe" --wav "$work/tone.wav" --program 19 --note 60 --seconds "$play_seconds" "$@" >"$work/probe.log" 2>"$work/probe-err.log" &
probe_pid=$!
wait "$probe_pid" || fail "the player failed"
probe_pid=
stop_recording "$recorder_a"; recorder_a=
stop_recording "$recorder_k"; recorder_k=

"$count" "$work/acc.raw" --tone 1000 --skip 0.5 --seconds "$accompaniment_seconds" >"$work/acc-count.log"
[ $? -eq 0 ] || fail "the accompaniment's recording is short or silent"
"$count" "$work/kbd.raw" --skip "$settle_seconds" --seconds "$keyboard_seconds" >"$work/kbd-count.log"
[ $? -eq 0 ] || fail "the keyboard's recording is short or silent"
acc=$(awk '/^dropouts/ { print $2 }' "$work/acc-count.log")
kbd=$(awk '/^dropouts/ { print $2 }' "$work/kbd-count.log")
latency=$(awk '/^latency/ { print $2 }' "$work/probe.log")
echo "accompaniment: $acc dropouts in $accompaniment_seconds s"
echo "keyboard: $kbd dropouts in $keyboard_seconds s after a $settle_seconds s settle, latency settled at ${latency:-?} ms"
grep "sound latency" "$work/probe-err.log"
grep "underruns" "$work/probe.log"
cat "$work/acc-count.log" "$work/kbd-count.log" | grep "^at" | head -n 20
[ "$acc" -eq 0 ] || fail "the accompaniment dropped out"
[ "$kbd" -le 1 ] || fail "the keyboard dropped out more than once after settling"
echo "ok"
