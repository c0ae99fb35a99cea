#!/bin/sh
# The real program on a virtual X display of its own, played with xdotool as a user plays it. Holding "z"
# shows the key for Z with its gradient, through the X server's automatic repeats, and letting go shows it
# white again. Keys held while the player clicks the instrument list, a transport button and the device
# combo box stay held, with the automatic repeat on and off. When JACK's tools are there, the device
# picked in the combo box receives exactly one Note On for each hold.
# Usage: xvfb_key_play.sh <piano binary>. Exits 77 (skipped) when a peer program is not installed.

piano=$1
. "$(dirname "$0")/../support/peers.sh"
need Xvfb xdotool xset import convert

work=$(mktemp -d)
own_runtime
pids=
trap 'end_peers $pids' EXIT
fail() { echo "FAIL: $*"; show_logs 40; exit 1; }

start_xvfb || fail "Xvfb did not start"
pids="$pids $xvfb_pid"

jack=
if command -v jackd >/dev/null 2>&1 && command -v jack_midi_dump >/dev/null 2>&1; then
    jack=yes
    # A server of our own; its long period leaves a busy machine's clients time to finish each cycle.
    export JACK_DEFAULT_SERVER="piano-e2e-$$" JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 2048 >"$work/jackd.log" 2>&1 &
    pids="$pids $!"
    wait_for jack_lsp >/dev/null 2>&1 || fail "jackd did not start"
    jack_midi_dump e2e-dump >"$work/dump.log" 2>&1 &
    pids="$pids $!"
    wait_for sh -c 'jack_lsp | grep -q "^e2e-dump:input"' || fail "jack_midi_dump did not start"
fi

# No sound card here: SDL's dummy driver stands in for one.
# The tests run under the offscreen platform; this one wants the real X window.
QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy TMPDIR="$work" "$piano" >"$work/piano.log" 2>&1 &
piano_pid=$!
pids="$pids $piano_pid"
wait_for sh -c 'xdotool search --name "电脑钢琴" >/dev/null 2>&1' || fail "no window"
window=$(xdotool search --name "电脑钢琴" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowfocus --sync "$window"

if [ -n "$jack" ]; then
    # Open the combo box, go to its last entry (the dump client's port, the only JACK MIDI input) and take it.
    xdotool mousemove "$((X + 80))" "$((Y + 18))" click 1
    sleep 0.5
    xdotool key End Return
    wait_for sh -c 'jack_lsp -c e2e-dump:input | grep -q "piano:"' || fail "the JACK port was not opened"
    sleep 0.3
fi

# The key for Z spans client x 176-199, y 528-623; its first row inside the border is (192, 192, 192)
# while held, white when up.
pixel_is 178 529 "255,255,255" || fail "Z is not white before the press: $(pixel 178 529)"
xdotool keydown z
wait_for pixel_is 178 529 "192,192,192" || fail "Z does not show its gradient: $(pixel 178 529)"
sleep 1.5   # the X server repeats the key meanwhile
pixel_is 178 529 "192,192,192" || fail "Z lost its gradient while held: $(pixel 178 529)"
xdotool keyup z
wait_for pixel_is 178 529 "255,255,255" || fail "Z does not turn white again: $(pixel 178 529)"

if [ -n "$jack" ]; then
    sleep 0.3
    notes=$(grep -c "90 31 7f" "$work/dump.log")
    [ "$notes" = 1 ] || fail "expected one Note On 90 31 7f for the hold, got $notes"
fi

# S, F and H held while the player clicks five instruments, ■ and the device combo box (its list opens,
# a click picks its last entry, the same device again). The focus moves to each control and back to the
# window; the keys stay held, drawn with their gradient, and sound once each. The automatic repeat on:
# the X server's release-and-press pairs keep coming all the while; off: nothing comes until the keys go up.
# The three are white keys from client x 344, 392 and 439; their row at y 590, below the black keys, is
# (119, 119, 119) while held.
held_look_is() { for x in 350 398 446; do pixel_is "$x" 590 "$1" || return 1; done; }
looks() { echo "$(pixel 350 590) $(pixel 398 590) $(pixel 446 590)"; }
note_ons() { grep -cE '(^|[^0-9a-f])90 [0-9a-f]{2} 7f' "$work/dump.log"; }
click_at() { xdotool mousemove "$((X + $1))" "$((Y + $2))" click 1; }
pick_last_device() {
    click_at 80 18
    wait_for sh -c "[ \$(xdotool search --onlyvisible --pid $piano_pid | wc -l) -ge 2 ]" || fail "the combo box's list did not open"
    for id in $(xdotool search --onlyvisible --pid "$piano_pid"); do
        [ "$id" = "$window" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$id" | sed 's/^/POPUP_/')"
        xdotool mousemove "$((POPUP_X + 20))" "$((POPUP_Y + POPUP_HEIGHT - 6))" click 1
    done
}
for repeat in on off; do
    xset r "$repeat"
    before=$([ -n "$jack" ] && note_ons)
    xdotool keydown s keydown f keydown h
    wait_for held_look_is "119,119,119" || fail "repeat $repeat: S, F and H do not show held: $(looks)"
    sleep 0.8   # past the repeat delay of 660 ms
    for row in 1 2 3 4 5; do
        click_at 60 $((32 + 8 + 30 * row))
        sleep 0.2
    done
    click_at 104 640
    sleep 0.3
    pick_last_device
    sleep 0.5
    held_look_is "119,119,119" || fail "repeat $repeat: a held key shows released after the clicks: $(looks)"
    xdotool keyup s keyup f keyup h
    wait_for held_look_is "255,255,255" || fail "repeat $repeat: the keys do not show released: $(looks)"
    if [ -n "$jack" ]; then
        sleep 0.3
        struck=$(($(note_ons) - before))
        [ "$struck" = 3 ] || fail "repeat $repeat: expected 3 Note On for the three holds, got $struck: $(tail -n 20 "$work/dump.log" | tr '\n' ' ')"
    fi
done
xset r on
echo "ok"
