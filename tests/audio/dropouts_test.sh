#!/bin/sh
# Sound through a real sound server on this machine, as the user hears it: a private PulseAudio server (or,
# with SOUND_SERVER=pipewire, a private PipeWire) with one null sink for the accompaniment and one for the
# keyboard, each recorded from its monitor. The accompaniment plays a 1 kHz tone from a 48 kHz wav while
# the keyboard's synthesizer holds an organ note;
# a discontinuity counter finds every gap and jump. Loading the file plays it, and ▲ then restarts it
# four times, each time clicked twice (see below): a restart jumps, but must never put silence into the
# stream (the old sound plays on until the new is ready; a player that wrote a block of silence instead
# was caught at 3 or 4 of the 4 restarts of each run). After the last restart the accompaniment must play
# 60 s without a gap or jump. The keyboard's buffer follows the underruns the machine causes, so how often
# it drops out is the machine's as much as the program's: its target, once per 30 s after a 10 s settle
# and in its first minute from the first note on (the program's start included), is a benchmark figure,
# printed here and in bench/audio, never a failure, as a busy machine may miss it with a sound program.
# What fails here is a keyboard whose latency does not follow the underruns: on this machine a stream
# that only copies a file, held at the keyboard's lowest latency, dropped out 30 to 185 times in 76 s
# (PipeWire) while the keyboard, which raises its latency, dropped out at most 4 times after the settle
# and 9 over its whole recording; more than once per 5 s fails.
# On PipeWire a stall of the whole machine (up to some 150 ms here) makes the graph skip cycles of every
# client, which no program can play through: a reference stream (pw-play of the same tone) plays to a
# third sink, and an event of ours within 0.3 s of one of the reference's is the server's, not counted.
# The player is the real program under a virtual X display of its own, driven with xdotool as a user
# would (instrument 20 clicked in the list, the wav chosen in the open-file dialog, ▲ clicked, Z pressed),
# or, with --probe, the small player that drives the same outputs without a window.
# Usage: dropouts_test.sh <audio_dropout_count> --piano <piano binary>
#        dropouts_test.sh <audio_dropout_count> --probe <audio_sound_probe> [probe options]
# Prints the figures the benchmark reports. Exits 77 (skipped) when a peer program is not installed.

count=$1
mode=$2
player=$3
shift 3
. "$(dirname "$0")/../support/peers.sh"
. "$(dirname "$0")/../support/pulse_server.sh"
. "$(dirname "$0")/../support/pipewire_server.sh"
. "$(dirname "$0")/../support/sound_server.sh"
server_need
need sox
[ "$mode" = --piano ] && need Xvfb xdotool import convert

work=$(mktemp -d)
trap 'end_peers $player_pid $xvfb_pid $recorder_a $recorder_k $reference_pid $recorder_r $(server_pids)' EXIT
fail() { echo "FAIL: $*"; show_logs; exit 1; }

accompaniment_seconds=${ACCOMPANIMENT_SECONDS:-60}
settle_seconds=10
keyboard_seconds=${KEYBOARD_SECONDS:-60}
keyboard_target=$((keyboard_seconds / 30 > 1 ? keyboard_seconds / 30 : 1))
first_seconds=60
first_target=$((first_seconds / 30))
play_seconds=$((accompaniment_seconds > settle_seconds + keyboard_seconds ? accompaniment_seconds : settle_seconds + keyboard_seconds))
play_seconds=$((play_seconds > first_seconds ? play_seconds : first_seconds))
play_seconds=$((play_seconds + 4))

sox -n -r 48000 -b 16 -c 2 "$work/tone.wav" synth $((play_seconds + 5)) sine 1000 vol 0.5 || fail "sox"
reference=
case ${SOUND_SERVER:-pulseaudio} in pipewire*) need pw-play; reference=ref ;; esac
server_start acc kbd:production $reference || fail "the sound server did not start"
# The reference stream, started with the recordings.
start_reference() {
    [ -n "$reference" ] || return 0
    record ref "$work/ref.raw"; recorder_r=$recorder
    # Through PipeWire's own API even where the program is kept from it.
    env -u PIPEWIRE_REMOTE pw-play --target ref "$work/tone.wav" 2>/dev/null &
    reference_pid=$!
}
stop_reference() {
    [ -n "$reference" ] || return 0
    kill "$reference_pid" 2>/dev/null; wait "$reference_pid" 2>/dev/null
    stop_recording "$recorder_r"; recorder_r=
    "$count" "$work/ref.raw" --tone 1000 --skip 0.1 >"$work/ref-count.log" || fail "the reference stream is silent"
    echo "reference stream: $(grep -c '^at' "$work/ref-count.log") events in $(awk '/^dropouts/ { print $4 }' "$work/ref-count.log") s"
}
# The events of a count's log ("dropouts" or "silence") that the reference did not have at the same time.
own() {
    awk -v kind="$1" '
        FNR == 1 { file++ }
        /^sound from/ { from[file] = $3 }
        /^at / { n[file]++; t[file, n[file]] = $2; s[file, n[file]] = ($4 == "silence") }
        END {
            mine = 0
            for (i = 1; i <= n[1]; i++) {
                if ((kind == "silence") != s[1, i]) continue
                at = t[1, i] + from[1]
                shared = 0
                for (j = 1; j <= n[2]; j++) {
                    d = t[2, j] + from[2] - at
                    if (d > -0.3 && d < 0.3) shared = 1
                }
                mine += !shared
            }
            print mine
        }' "$2" "$work/ref-count.log" 2>/dev/null || echo 999
}
[ -n "$reference" ] || : >"$work/ref-count.log"

# Whether the pixel at client coordinates (x, y) has the list's own blue (a row not selected).
list_blue_at() {
    import -window root "$work/shot.png" >/dev/null 2>&1 &&
        convert "$work/shot.png" -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- | grep -q "#0088FF"
}
selected_at() { ! list_blue_at "$@"; }

if [ "$mode" = --piano ]; then
    start_xvfb || fail "Xvfb did not start"
    QT_QPA_PLATFORM=xcb TMPDIR="$work" "$player" >"$work/player.log" 2>"$work/player-err.log" &
    player_pid=$!
    wait_for sh -c 'xdotool search --name "电脑钢琴" >/dev/null 2>&1' || fail "no window"
    window=$(xdotool search --name "电脑钢琴" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool windowfocus --sync "$window"
    # Instrument 20 (church organ): the list's rows are about 15 px high from client y 33; the clicked
    # row turns from the list's blue to the selection's light colour.
    wait_for list_blue_at 150 325 || fail "row 20 of the instrument list is not as expected before the click"
    xdotool mousemove "$((X + 80))" "$((Y + 325))" click 1
    wait_for selected_at 150 325 || fail "the click did not select instrument 20"
    # The accompaniment: the open-file dialog takes a typed path.
    xdotool mousemove "$((X + 88))" "$((Y + 540))" click 1
    wait_for sh -c '[ "$(xdotool search --onlyvisible --pid '"$player_pid"' 2>/dev/null | wc -l)" -ge 2 ]' ||
        fail "no open-file dialog"
    sleep 0.5
    record acc "$work/acc.raw"; recorder_a=$recorder
    record kbd "$work/kbd.raw"; recorder_k=$recorder
    start_reference
    recording_start=$(now)
    xdotool type --delay 20 "$work/tone.wav"
    xdotool key Return
    wait_for sh -c '[ "$(xdotool search --onlyvisible --pid '"$player_pid"' 2>/dev/null | wc -l)" -le 1 ]' ||
        fail "the dialog did not close"
    # The load plays the file; ▲ restarts it. Each restart is clicked twice, 25 ms apart: the first run
    # fills the streaming ring at once and holds it full until it starts to play, so the second restart
    # always finds no room for its first chunks until the first run is dropped on the audio thread, the
    # moment at which a player that could not wait used to write a block of silence.
    sleep 0.5
    for _ in $(seq "${RESTARTS:-4}"); do
        sleep 0.5
        xdotool mousemove "$((X + 24))" "$((Y + 640))" click --repeat 2 --delay 25 1
    done
    steady_from=$(awk -v now="$(now)" -v start="$recording_start" 'BEGIN { printf "%.2f", now - start + 1.0 }')
    xdotool windowfocus --sync "$window" key z
    sleep "$play_seconds"
    stop_recording "$recorder_a"; recorder_a=
    stop_recording "$recorder_k"; recorder_k=
    stop_reference
    kill "$player_pid"; wait "$player_pid" 2>/dev/null
    player_pid=
    latency=$(awk '/keyboard sound latency/ { l = $5 } END { print l }' "$work/player-err.log")
else
    record acc "$work/acc.raw"; recorder_a=$recorder
    record kbd "$work/kbd.raw"; recorder_k=$recorder
    start_reference
    sleep 0.5
    steady_from=
    # Church organ (instrument 20), middle C.
    "$player" --wav "$work/tone.wav" --program 19 --note 60 --seconds "$play_seconds" "$@" >"$work/player.log" 2>"$work/player-err.log" &
    player_pid=$!
    wait "$player_pid" || fail "the player failed"
    player_pid=
    stop_recording "$recorder_a"; recorder_a=
    stop_recording "$recorder_k"; recorder_k=
    stop_reference
    latency=$(awk '/^latency/ { print $2 }' "$work/player.log")
fi

if [ -n "$steady_from" ]; then
    "$count" "$work/acc.raw" --tone 1000 --skip 0.1 >"$work/acc-all-count.log"
    [ $? -eq 0 ] || fail "the accompaniment's recording is silent"
    silences=$(own silence "$work/acc-all-count.log")
    echo "accompaniment: $silences stretches of silence inside the sound, restarts included"
    grep "silence" "$work/acc-all-count.log" | head -n 10
    [ "$silences" -eq 0 ] || fail "the accompaniment put silence into its stream"
    "$count" "$work/acc.raw" --tone 1000 --from "$steady_from" --seconds "$accompaniment_seconds" >"$work/acc-count.log"
else
    "$count" "$work/acc.raw" --tone 1000 --skip 0.5 --seconds "$accompaniment_seconds" >"$work/acc-count.log"
fi
[ $? -eq 0 ] || fail "the accompaniment's recording is short or silent"
"$count" "$work/kbd.raw" --skip "$settle_seconds" --seconds "$keyboard_seconds" >"$work/kbd-count.log"
[ $? -eq 0 ] || fail "the keyboard's recording is short or silent"
"$count" "$work/kbd.raw" --skip 0 --seconds "$first_seconds" >"$work/kbd-first.log"
[ $? -eq 0 ] || fail "the keyboard's recording is shorter than its first minute"
"$count" "$work/kbd.raw" --skip 0 >"$work/kbd-all.log"
acc=$(own dropouts "$work/acc-count.log")
kbd=$(own dropouts "$work/kbd-count.log")
first=$(own dropouts "$work/kbd-first.log")
echo "accompaniment: $acc dropouts in $accompaniment_seconds s"
echo "keyboard: $kbd dropouts in $keyboard_seconds s after a $settle_seconds s settle, latency settled at ${latency:-?} ms"
echo "keyboard's first minute: $first dropouts in $first_seconds s from the first note"
echo "keyboard over the whole recording: $(awk '/^dropouts/ { print $2 " dropouts in " $4 " s" }' "$work/kbd-all.log")"
grep "sound latency" "$work/player-err.log"
grep "underruns" "$work/player.log"
cat "$work/acc-count.log" "$work/kbd-count.log" | grep "^at" | head -n 20
met() { [ "$1" -le "$2" ] && echo met || echo "missed on this machine"; }
echo "keyboard's target, once per 30 s: after the settle $(met "$kbd" "$keyboard_target"), in the first minute $(met "$first" "$first_target")"
[ "$acc" -eq 0 ] || fail "the accompaniment dropped out"
[ "$kbd" -le $((keyboard_seconds / 5)) ] || fail "the keyboard dropped out more than once per 5 s after settling: its latency does not follow the underruns"
[ "$first" -le $((first_seconds / 5)) ] || fail "the keyboard dropped out more than once per 5 s in its first minute: its latency does not follow the underruns"
echo "ok"
