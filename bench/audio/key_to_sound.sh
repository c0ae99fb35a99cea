#!/bin/sh
# Key to sound and dropouts of the keyboard on the three ways a Linux desktop plays our sound, side by side
# in one run: a private PulseAudio server; a private PipeWire (daemon, WirePlumber and its PulseAudio
# service, as a current desktop runs it) played through its own API; and the same PipeWire played through
# its PulseAudio service. Null sinks stand in for the sound card.
#
# Key to sound: the real program under a virtual X display of its own, its window focused, Z pressed through
# XTest ten times (after one press that is not counted), the time to the note's first sample above the noise
# at the sink's monitor (audio_key_to_sound, recording through the server's own API: on PipeWire its own,
# which places each sample in time by the graph's clock); median and range. Dropouts: the real program holding an organ
# note beside the accompaniment for a minute after a 10 s settle, and its first minute (dropouts_test.sh);
# then the small player doing the same, whose keyboard output reports the underruns it saw: the dropouts
# heard in its whole recording beside the underruns reported over its whole run.
#
# The keyboard's latency starts safe and comes down while it sounds: the presses are measured after 70 s of
# playing (a press every 2 s), where it has settled; SETTLE=0 measures the first presses after start.
#
# Usage: key_to_sound.sh <build dir, e.g. build/default> [presses, 10 by default] [seconds, 60 by default]
# SERVERS="pipewire ..." measures only those of the three paths.

build=$1
presses=${2:-10}
seconds=${3:-60}
settle=${SETTLE:-70}
here=$(dirname "$0")
tests=$here/../../tests
piano=$build/app/piano
probe=$build/tests/audio/audio_sound_probe
count=$build/tests/audio/audio_dropout_count
press=$build/bench/audio/audio_key_to_sound
for f in "$piano" "$probe" "$count" "$press"; do
    [ -x "$f" ] || { echo "missing $f: build piano, audio_sound_probe, audio_dropout_count and audio_key_to_sound first"; exit 1; }
done
. "$tests/support/peers.sh"
. "$tests/support/pulse_server.sh"
. "$tests/support/pipewire_server.sh"
. "$tests/support/sound_server.sh"
need Xvfb xdotool
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# Key to sound on the server of $SOUND_SERVER; prints the tool's lines and the program's latency lines.
key_to_sound() (
    work=$(mktemp -d)
    trap 'end_peers $piano_pid $xvfb_pid $(server_pids)' EXIT
    server_need
    server_start kbd || { echo "the sound server did not start"; exit 1; }
    start_xvfb || { echo "Xvfb did not start"; exit 1; }
    QT_QPA_PLATFORM=xcb TMPDIR="$work" "$piano" >"$work/piano.log" 2>&1 &
    piano_pid=$!
    wait_for sh -c 'xdotool search --name "电脑钢琴" >/dev/null 2>&1' || { echo "no window"; exit 1; }
    window=$(xdotool search --name "电脑钢琴" | head -n 1)
    xdotool windowfocus --sync "$window"
    sleep 2
    case $SOUND_SERVER in
    # The recording goes through PipeWire's own API even where the program is kept from it.
    pipewire*) env -u PIPEWIRE_REMOTE "$press" --pipewire-sink kbd --presses "$presses" --settle "$settle" ;;
    *) "$press" --source kbd.monitor --presses "$presses" --settle "$settle" ;;
    esac
    grep "keyboard sound latency" "$work/piano.log"
)

servers=${SERVERS:-pulseaudio pipewire pipewire-pulse}
for server in $servers; do
    echo "=== $server: key to sound"
    SOUND_SERVER=$server key_to_sound | tee "$results/$server.press"
    echo "=== $server: dropouts of the program"
    SOUND_SERVER=$server KEYBOARD_SECONDS=$seconds ACCOMPANIMENT_SECONDS=$seconds \
        "$tests/audio/dropouts_test.sh" "$count" --piano "$piano" | tee "$results/$server.piano"
    echo "=== $server: dropouts of the player, and the underruns its keyboard output reported"
    SOUND_SERVER=$server KEYBOARD_SECONDS=$seconds ACCOMPANIMENT_SECONDS=$seconds \
        "$tests/audio/dropouts_test.sh" "$count" --probe "$probe" | tee "$results/$server.probe"
done

echo
printf '%-30s %-26s %-12s %-14s %-14s %-18s %s\n' "path" "key to sound, median" "(range)" \
    "kbd dropouts" "first minute" "player: heard" "underruns reported"
for server in $servers; do
    case $server in
    pulseaudio) name="PulseAudio" ;;
    pipewire) name="PipeWire, native" ;;
    pipewire-pulse) name="PipeWire, PulseAudio service" ;;
    esac
    # The last of each: a failed check prints the logs again.
    median=$(awk '/^median/ { v = $2 " ms" } END { print v }' "$results/$server.press")
    range=$(awk '/^median/ { v = "(" $5 " ms)" } END { print v }' "$results/$server.press")
    kbd=$(awk '/^keyboard:/ { v = $2 } END { print v }' "$results/$server.piano")
    first=$(awk '/^keyboard.s first minute:/ { v = $4 } END { print v }' "$results/$server.piano")
    player=$(awk '/^keyboard over the whole recording:/ { v = $6 } END { print v }' "$results/$server.probe")
    underruns=$(awk '/^underruns/ { v = $2 } END { print v }' "$results/$server.probe")
    printf '%-30s %-26s %-12s %-14s %-14s %-18s %s\n' "$name" "${median:-?}" "${range:-?}" \
        "${kbd:-?} in $seconds s" "${first:-?}" "${player:-?}" "${underruns:-?}"
done
