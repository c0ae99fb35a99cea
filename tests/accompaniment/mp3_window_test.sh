#!/bin/sh
# An mp3 whose channel mode changes part-way (a mono file and a stereo one joined frame by frame), loaded
# in the real program through its open-file dialog as a user would, and recorded at a private
# PulseAudio server's null sink: the whole file sounds, as long as it is, at its pitch, with no gap on
# either side of the change. The only quiet stretch at the change is the one the file holds: the first
# part's padding and the second encoder's delay, 875 + 1105 samples (44.9 ms).
# Usage: mp3_window_test.sh <piano binary> <audio_dropout_count>
piano=$1
count=$2
. "$(dirname "$0")/../support/peers.sh"
. "$(dirname "$0")/../support/pulse_server.sh"
need pulseaudio pactl parec sox lame Xvfb xdotool

work=$(mktemp -d)
pulse_pid= xvfb_pid= app= recorder=
trap 'end_peers $app $recorder $xvfb_pid $pulse_pid' EXIT
fail() { echo "FAIL: $*"; show_logs; exit 1; }

# 1 s of mono, then 3 s of stereo, both a 1 kHz tone at half scale, without tags (as joined files are).
sox -n -r 44100 -c 1 "$work/mono.wav" synth 1 sine 1000 vol 0.5 &&
    sox -n -r 44100 -c 2 "$work/stereo.wav" synth 3 sine 1000 vol 0.5 &&
    lame --quiet -t -m m "$work/mono.wav" "$work/mono.mp3" &&
    lame --quiet -t -m s "$work/stereo.wav" "$work/stereo.mp3" &&
    cat "$work/mono.mp3" "$work/stereo.mp3" >"$work/joined.mp3" || fail "making the file"

pulse_start acc || fail "PulseAudio did not start"
start_xvfb || fail "Xvfb did not start"
QT_QPA_PLATFORM=xcb TMPDIR="$work" "$piano" >"$work/piano.log" 2>&1 &
app=$!
wait_for sh -c 'xdotool search --name "电脑钢琴" >/dev/null 2>&1' || fail "no window"
window=$(xdotool search --name "电脑钢琴" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowfocus --sync "$window"

record acc "$work/acc.raw"
# The load button; a confirmed load plays the file from its start.
xdotool mousemove "$((X + 88))" "$((Y + 540))" click 1
wait_for sh -c '[ "$(xdotool search --onlyvisible --pid '"$app"' 2>/dev/null | wc -l)" -ge 2 ]' || fail "no open-file dialog"
sleep 0.5
xdotool type --delay 20 "$work/joined.mp3"
xdotool key Return
sleep 7
stop_recording "$recorder"
recorder=

# The sound from its first to its last sample above 1 % of full scale, and the longest quiet run within it.
sox -t raw -e floating-point -b 32 -r 48000 -c 1 "$work/acc.raw" -t raw "$work/sound.raw" \
    silence 1 0.0005 1% reverse silence 1 0.0005 1% reverse || fail "sox"
seconds=$(awk -v b="$(wc -c <"$work/sound.raw")" 'BEGIN { printf "%.3f", b / 4 / 48000 }')
quiet=$(od -An -v -f -w4 "$work/sound.raw" |
    awk '{ v = $1 < 0 ? -$1 : $1; if (v < 0.01) { run++; if (run > longest) longest = run } else run = 0 }
         END { printf "%.1f", longest / 48 }')
# From the first tone's start to the second's end the file holds 40 frames of 1152 samples, less the
# first encoder's delay, then the second encoder's delay and 3 s: 178380 samples at 44.1 kHz, 4.045 s.
echo "sound: $seconds s (the file holds 4.045 s); longest quiet stretch inside: $quiet ms (the file's: 44.9 ms)"
awk -v s="$seconds" 'BEGIN { exit !(s >= 4.035 && s <= 4.055) }' || fail "the sound lasts $seconds s"
awk -v q="$quiet" 'BEGIN { exit !(q <= 47) }' || fail "a quiet stretch of $quiet ms"

# Either side of the change: the tone predicted sample by sample, so a wrong pitch, a gap or a jump
# shows as a discontinuity.
"$count" "$work/acc.raw" --tone 1000 --skip 0.05 --seconds 0.85 >"$work/mono.log" || fail "the mono part is short or silent"
"$count" "$work/acc.raw" --tone 1000 --skip 1.15 --seconds 2.8 >"$work/stereo.log" || fail "the stereo part is short or silent"
cat "$work/mono.log" "$work/stereo.log"
grep -q "^dropouts 0 " "$work/mono.log" || fail "the mono part has discontinuities"
grep -q "^dropouts 0 " "$work/stereo.log" || fail "the stereo part has discontinuities"
echo "ok"
