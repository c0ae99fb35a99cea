#!/bin/sh
# The sound server killed while the accompaniment and a held note play, and started again: the player keeps
# running, both streams are back by themselves within 2 s of the server's return (connected again, the
# accompaniment's position moving, and sound in both sinks' recordings), and the accompaniment goes on from
# where it was (its position stands still while there is no server, then moves on again).
# The server is PulseAudio, or with SOUND_SERVER=pipewire a private PipeWire (its daemon, session manager and
# PulseAudio service killed together).
# Usage: server_restart_test.sh <audio_sound_probe>. Exits 77 (skipped) when the server or sox is missing.

probe=$1
. "$(dirname "$0")/../support/peers.sh"
. "$(dirname "$0")/../support/pulse_server.sh"
. "$(dirname "$0")/../support/pipewire_server.sh"
. "$(dirname "$0")/../support/sound_server.sh"
server_need
need sox

work=$(mktemp -d)
trap 'end_peers $probe_pid $recorder_a $recorder_k $(server_pids)' EXIT
fail() { echo "FAIL: $*"; show_logs; exit 1; }
last_position() { awk '/^position/ { p = $2 } END { print p + 0 }' "$work/probe.log"; }

sox -n -r 48000 -b 16 -c 2 "$work/tone.wav" synth 60 sine 1000 vol 0.5 || fail "sox"
server_start acc kbd:production || fail "the sound server did not start"
"$probe" --wav "$work/tone.wav" --program 19 --note 60 --seconds 40 >"$work/probe.log" 2>"$work/probe-err.log" &
probe_pid=$!
position_from() { [ "$(last_position)" -ge "$1" ]; }
wait_for position_from 2000 || fail "the accompaniment did not start"

server_kill
at_kill=$(last_position)
sleep 2
kill -0 "$probe_pid" 2>/dev/null || fail "the player died with the server"
while_down=$(last_position)

server_start acc kbd:production || fail "the sound server did not start again"
server_up=$(date +%s.%N)
record acc "$work/acc.raw"; recorder_a=$recorder
record kbd "$work/kbd.raw"; recorder_k=$recorder
sleep 3
stop_recording "$recorder_a"; recorder_a=
stop_recording "$recorder_k"; recorder_k=
after=$(last_position)
kill -0 "$probe_pid" 2>/dev/null || fail "the player died after the server came back"
kill -INT "$probe_pid"
wait "$probe_pid"
probe_pid=

# Whether a recording holds sound (above 1 % of full scale).
sounds() { od -An -v -f -w4 "$1" | awk '{ if ($1 > 0.01 || $1 < -0.01) { found = 1; exit } } END { exit !found }'; }
# Seconds from the server's return to the first status line where the condition holds.
back_after() {
    awk -v up="$server_up" -v since="$while_down" "/^position/ && \$3 > up && ($1) { printf \"%.2f\n\", \$4 - up; found = 1; exit }
        END { if (!found) print \"never\" }" "$work/probe.log"
}
keyboard_back=$(back_after '$6 >= 2')
accompaniment_back=$(back_after '$7 >= 2 && $2 > since')
# Heard once the server takes more than the first fill of the buffer (300 ms). A null sink made at the
# server's start sleeps about 2 s before it plays anything from any client (a real device's sink does
# not), so this figure is reported, not held to 2 s.
heard=$(back_after '$2 > since + 450')
echo "position at the kill $at_kill ms, 2 s later $while_down ms, 3 s after the return $after ms"
echo "back after the server's return: keyboard $keyboard_back s, accompaniment $accompaniment_back s (heard after $heard s)"
within_2s() { awk -v t="$1" 'BEGIN { exit !(t != "never" && t <= 2.0) }'; }
within_2s "$keyboard_back" || fail "the keyboard's stream did not come back within 2 s"
within_2s "$accompaniment_back" || fail "the accompaniment did not come back within 2 s"
sounds "$work/acc.raw" || fail "no accompaniment in the new server"
sounds "$work/kbd.raw" || fail "no keyboard in the new server"
# What was queued in the dead server's buffer is lost (a few hundred ms); the rest waits for the new one.
[ $((while_down - at_kill)) -le 600 ] || fail "the accompaniment ran on without a server"
[ $((after - while_down)) -ge 1000 ] || fail "the accompaniment did not go on"
echo "ok"
