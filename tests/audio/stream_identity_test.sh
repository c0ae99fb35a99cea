#!/bin/sh
# The program's sound streams as the system's mixer shows them: the real program (offscreen) against a
# private PulseAudio server, or with SOUND_SERVER=pipewire a private PipeWire with its PulseAudio service;
# each of its two streams carries the program's name, its icon and a media role. On PipeWire the keyboard's
# stream is the server's own (the program chose its native output, for the lowest latency) and the
# accompaniment's goes through its PulseAudio service (which holds what it plays ahead, out of our process).
# Usage: stream_identity_test.sh <piano binary>. Exits 77 (skipped) when the server is not installed.

piano=$1
. "$(dirname "$0")/../support/peers.sh"
. "$(dirname "$0")/../support/pulse_server.sh"
. "$(dirname "$0")/../support/pipewire_server.sh"
. "$(dirname "$0")/../support/sound_server.sh"
server_need

work=$(mktemp -d)
trap 'end_peers $piano_pid $(server_pids)' EXIT
fail() { echo "FAIL: $*"; pactl list sink-inputs; show_logs; exit 1; }

server_start out || fail "the sound server did not start"
QT_QPA_PLATFORM=offscreen TMPDIR="$work" "$piano" >"$work/piano.log" 2>&1 &
piano_pid=$!
two_streams() { [ "$(pactl list short sink-inputs | wc -l)" -ge 2 ]; }
wait_for two_streams || fail "the program's streams did not appear"
pactl list sink-inputs >"$work/sink-inputs.txt"
# One block per stream: "name role" pairs of the streams whose application and icon are ours.
pairs=$(awk '
    /^Sink Input #/ { if (app && icon) print name, role; app = icon = 0; name = role = "" }
    $1 == "application.name" && $3 == "\"电脑钢琴\"" { app = 1 }
    $1 == "application.icon_name" && $3 == "\"diannao-gangqin\"" { icon = 1 }
    $1 == "media.name" { name = $3 }
    $1 == "media.role" { role = $3 }
    END { if (app && icon) print name, role }' "$work/sink-inputs.txt" | sort)
echo "$pairs"
[ "$pairs" = "$(printf '"伴奏" "music"\n"键盘" "production"' | sort)" ] || fail "the streams do not name the program"
if [ "${SOUND_SERVER:-}" = pipewire ]; then
    # PipeWire's PulseAudio service marks the streams it makes for its clients.
    service=$(awk '
        /^Sink Input #/ { if (name != "") print name, api; name = ""; api = "native" }
        $1 == "media.name" { name = $3 }
        $1 == "client.api" && $3 == "\"pipewire-pulse\"" { api = "service" }
        END { if (name != "") print name, api }' "$work/sink-inputs.txt" | sort)
    echo "$service"
    [ "$service" = "$(printf '"伴奏" service\n"键盘" native' | sort)" ] ||
        fail "the keyboard is not played natively, or the accompaniment not through the PulseAudio service"
fi
echo "ok"
