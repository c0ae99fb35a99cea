#!/bin/sh
# The accompaniment's transport as the user hears it: the real program under a virtual X display of its own
# and a private PulseAudio server (or, with SOUND_SERVER=pipewire, a private PipeWire) with one null sink,
# as a desktop has (both streams on it), recorded from its monitor. The accompaniment is a 1 kHz tone whose level steps every 4 s, so that where it plays shows
# in the level: ▲ restarts it (the level of its start), 〓 pauses (silence) and resumes (the level again), a
# click on the progress bar moves it (the level of the new place), a release on the volume slider halves it,
# and ■ stops it (silence). Each must be heard: the probe prints the time from each click to the change at
# the sink, the figures the benchmark reports; the test fails when a change is not heard at all.
# Usage: transport_test.sh <audio_transport_probe> <piano binary>

probe=$1
piano=$2
. "$(dirname "$0")/../support/peers.sh"
. "$(dirname "$0")/../support/pulse_server.sh"
. "$(dirname "$0")/../support/pipewire_server.sh"
. "$(dirname "$0")/../support/sound_server.sh"
server_need
need Xvfb xdotool python3

work=$(mktemp -d)
trap 'end_peers $player_pid $xvfb_pid $(server_pids)' EXIT
fail() { echo "FAIL: $*"; show_logs; exit 1; }

# 40 s, stereo, 48 kHz: 1 kHz at 0.06 × (1 + the number of the 4 s step, modulo 8).
python3 - "$work/steps.wav" <<'PY' || fail "no tone file"
import math, struct, sys, wave
rate = 48000
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(rate)
    frames = bytearray()
    for n in range(40 * rate):
        a = 0.06 * (1 + (n // (4 * rate)) % 8)
        v = int(32767 * a * math.sin(2 * math.pi * 1000 * n / rate))
        frames += struct.pack("<hh", v, v)
    w.writeframes(bytes(frames))
PY
server_start out || fail "the sound server did not start"
start_xvfb || fail "Xvfb did not start"
QT_QPA_PLATFORM=xcb TMPDIR="$work" "$piano" >"$work/player.log" 2>"$work/player-err.log" &
player_pid=$!
wait_for sh -c 'xdotool search --name "电脑钢琴" >/dev/null 2>&1' || fail "no window"
window=$(xdotool search --name "电脑钢琴" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowfocus --sync "$window"
# The accompaniment through the open-file dialog; loading it plays it.
xdotool mousemove "$((X + 88))" "$((Y + 540))" click 1
wait_for sh -c '[ "$(xdotool search --onlyvisible --pid '"$player_pid"' 2>/dev/null | wc -l)" -ge 2 ]' ||
    fail "no open-file dialog"
sleep 0.5
xdotool type --delay 10 "$work/steps.wav"
xdotool key Return
wait_for sh -c '[ "$(xdotool search --onlyvisible --pid '"$player_pid"' 2>/dev/null | wc -l)" -le 1 ]' ||
    fail "the dialog did not close"

# Client places: ▲ 〓 ■ at y 640; the progress bar's frame 160 px wide from x 8 at y 560 (250 ms a pixel
# for 40 s: 80 px is 20 s); the volume slider from x 8, 160 px for 0 to 100, at y 584.
at() { echo "$((X + $1)),$((Y + $2))"; }
# On PipeWire the recording's fragment is the latency it asks of the graph: as large as the accompaniment's
# own, so that the graph runs at the cycle the program gets without a recorder.
fragment=2
case ${SOUND_SERVER:-} in pipewire*) fragment=43 ;; esac
"$probe" --source out.monitor --first-gap 6 --fragment-ms "$fragment" \
    "▲:$(at 24 640):ratio=0.5" \
    "〓 pause:$(at 64 640):quiet" \
    "〓 resume:$(at 64 640):back" \
    "progress bar:$(at 88 568):ratio=3" \
    "volume 80:$(at 40 600):$(at 136 600):none" \
    "volume 40:$(at 136 600):$(at 72 600):ratio=0.5" \
    "■:$(at 104 640):quiet" >"$work/probe.log" 2>&1
status=$?
cat "$work/probe.log"
grep "sound latency" "$work/player-err.log"
[ $status -eq 0 ] || fail "a change was not heard"
echo ok
