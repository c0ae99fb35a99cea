#!/bin/sh
# Z as the player hears it: the real program under a virtual X display of its own, its window focused, Z
# pressed with xdotool, and the note recorded at the monitor of a private sound server's sink (PulseAudio,
# or with SOUND_SERVER=pipewire a private PipeWire). Z plays note 49 (C#3, 138.59 Hz) on the first
# instrument, the acoustic grand piano: its pitch must be that note's within 2 %, its level the piano's as
# the synthesizer plays it at full velocity within 2 dB. On PipeWire the note is heard twice, from the
# program's own stream and with the program kept to PipeWire's PulseAudio service: both must hold the same.
# Usage: key_sound_test.sh <piano binary>. Exits 77 (skipped) when a peer program is not installed.

piano=$1
here=$(dirname "$0")
. "$here/../support/peers.sh"
. "$here/../support/pulse_server.sh"
. "$here/../support/pipewire_server.sh"
. "$here/../support/sound_server.sh"
server_need
need Xvfb xdotool python3

work=$(mktemp -d)
trap 'end_peers $piano_pid $recorder $xvfb_pid $(server_pids)' EXIT
fail() { echo "FAIL: $*"; show_logs; exit 1; }

# The piano's note 49 at full velocity as the synthesizer renders it, the mean of its channels over 300 ms
# after its attack: measured the same on PulseAudio, on PipeWire natively and through its PulseAudio service.
level=-27.9
frequency=138.59

server_start kbd || fail "the sound server did not start"
start_xvfb || fail "Xvfb did not start"

# Whether a recording holds sound (above 1 % of full scale in either channel).
sounds() { od -An -v -f -w4 "$1" | awk '{ if ($1 > 0.01 || $1 < -0.01) { found = 1; exit } } END { exit !found }'; }

# play_z NAME [VARIABLE=VALUE...]: starts the program with those variables, presses Z until the note is
# heard (the synthesizer loads its SoundFont after the window shows), and keeps the recording as NAME.raw.
play_z() {
    name=$1
    shift
    env "$@" QT_QPA_PLATFORM=xcb TMPDIR="$work" "$piano" >"$work/$name-piano.log" 2>&1 &
    piano_pid=$!
    wait_for sh -c 'xdotool search --name "电脑钢琴" >/dev/null 2>&1' || fail "no window"
    window=$(xdotool search --name "电脑钢琴" | head -n 1)
    xdotool windowfocus --sync "$window"
    heard=
    for try in 1 2 3 4 5; do
        sleep 1
        # Both channels: each server mixes them down to one in a way of its own.
        parec --latency-msec=200 -d kbd.monitor --format=float32le --channels=2 --rate=48000 --raw >"$work/$name.raw" &
        recorder=$!
        sleep 0.3
        xdotool keydown z
        sleep 0.3
        xdotool keyup z
        sleep 1.5
        stop_recording "$recorder"
        recorder=
        if sounds "$work/$name.raw"; then
            heard=1
            break
        fi
    done
    kill "$piano_pid"
    wait "$piano_pid" 2>/dev/null
    piano_pid=
    [ -n "$heard" ] || fail "Z was not heard ($name)"
    python3 "$here/check_note.py" "$work/$name.raw" "$frequency" "$level" 2 | sed "s/^/$name: /" | tee "$work/$name.txt"
    ! grep -q FAIL "$work/$name.txt" || fail "Z does not sound as it should ($name)"
}

if [ "${SOUND_SERVER:-}" = pipewire ]; then
    play_z native
    play_z service PIPEWIRE_REMOTE=piano-test-none
    native=$(awk '{ print $6 }' "$work/native.txt")
    service=$(awk '{ print $6 }' "$work/service.txt")
    awk -v a="$native" -v b="$service" 'BEGIN { d = a - b; exit !(d <= 1 && d >= -1) }' ||
        fail "the native stream plays Z at $native dBFS, the PulseAudio service at $service dBFS"
else
    play_z pulseaudio
fi
echo "ok"
