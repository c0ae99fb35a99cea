#!/bin/sh
# The real program's temporary tune in a shared temporary folder. Two programs started at the same
# moment leave the complete tune and nothing beside it; and, when run by an ordinary user, a link that
# another user planted under the tune's name to that user's own file leaves the file whole. In a
# folder the user cannot write to, ▲ plays the user's own tune that stands there (the progress bar
# moves), and does not play another user's file or a link.
# Usage: temp_tune_test.sh <piano binary> <the tune, resources/tune.mid>. Exits 77 without a peer.

piano=$(realpath "$1")
tune=$(realpath "$2")
. "$(dirname "$0")/../support/peers.sh"
need Xvfb xdotool

work=$(mktemp -d)
own_runtime
chmod 755 "$work"
pids=
trap 'end_peers $pids' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

windows() { xdotool search --onlyvisible --name "电脑钢琴" 2>/dev/null | wc -l; }
windows_are() { [ "$(windows)" -eq "$1" ]; }
stop_pianos() { for pid in $pianos; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done; pianos=; }

start_xvfb || { echo "FAIL: Xvfb did not start"; exit 1; }
pids="$pids $xvfb_pid"
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy

# A shared folder, as /tmp is: everyone may write, only an entry's owner may replace it.
shared="$work/shared"
mkdir -m 1777 "$shared"

# Two at once, each writing the whole tune over the other's.
pianos=
for n in 1 2; do
    TMPDIR="$shared" "$piano" >"$work/piano$n.log" 2>&1 &
    pianos="$pianos $!"
done
pids="$pids $pianos"
wait_for windows_are 2 || fail "two windows did not appear ($(windows))"
cmp -s "$shared/苍海一声笑.mid" "$tune" || fail "after two starts at once the tune is not complete"
leftovers=$(ls -A "$shared" | grep -v -x -e 苍海一声笑.mid -e 'runtime-.*')
[ -z "$leftovers" ] || fail "left beside the tune: $leftovers"
stop_pianos
rm -f "$shared/苍海一声笑.mid"

# An ordinary user (nobody) runs the piano; root, standing in for another user, planted a link under
# the tune's name to a file of that user.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
    home="$work/home"
    mkdir "$home"
    echo "the user's own data" >"$home/notes.txt"
    chown -R nobody:nogroup "$home"
    ln -s "$home/notes.txt" "$shared/苍海一声笑.mid"
    HOME="$home" XDG_RUNTIME_DIR="$home" TMPDIR="$shared" \
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$piano" >"$work/nobody.log" 2>&1 &
    pianos=$!
    pids="$pids $pianos"
    wait_for windows_are 1 || { fail "no window for the ordinary user"; cat "$work/nobody.log"; }
    [ "$(cat "$home/notes.txt")" = "the user's own data" ] || fail "the planted link was written through"
    [ -L "$shared/苍海一声笑.mid" ] || fail "the other user's link was replaced"
    stop_pianos

    # A read-only folder of the user's own, holding under the tune's name: the user's own tune (from
    # an earlier start), another user's copy of it, or the user's own link to it. ▲ restarts the
    # progress bar's fill (80 pixels wide at start) at width 0; it grows only while a tune plays.
    # Client places: the bar's frame at 8,560 (160 x 16), (0, 0, 128) where the fill does not reach.
    fill_restarted() { pixel_is 86 568 "0,0,128"; }
    fill_moved() { fill_restarted && ! pixel_is 10 568 "0,0,128"; }
    for case in own:yes other:no link:no; do
        who=${case%%:*}
        ro="$home/ro-$who"
        mkdir "$ro"
        case $who in
            own | other) cp "$tune" "$ro/苍海一声笑.mid" ;;
            link) cp "$tune" "$ro/own.mid" && ln -s "$ro/own.mid" "$ro/苍海一声笑.mid" ;;
        esac
        chown -R -h nobody:nogroup "$ro"
        [ "$who" = other ] && chown -h root:root "$ro/苍海一声笑.mid"
        chmod 555 "$ro"
        HOME="$home" XDG_RUNTIME_DIR="$home" TMPDIR="$ro" \
            setpriv --reuid=nobody --regid=nogroup --clear-groups "$piano" >"$work/ro-$who.log" 2>&1 &
        pianos=$!
        pids="$pids $pianos"
        wait_for windows_are 1 || { fail "$who: no window"; cat "$work/ro-$who.log"; stop_pianos; continue; }
        window=$(xdotool search --onlyvisible --name "电脑钢琴" | head -n 1)
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xdotool mousemove "$((X + 24))" "$((Y + 640))" click 1
        if [ "${case#*:}" = yes ]; then
            wait_for fill_moved || fail "$who: ▲ did not play the user's own tune in a read-only folder"
        else
            wait_for fill_restarted || fail "$who: ▲ did not restart the progress bar"
            # Long enough for a few ticks of the progress timer, were anything playing.
            sleep 4
            fill_moved && fail "$who: ▲ played what it must not open"
        fi
        stop_pianos
    done
else
    [ $status -eq 0 ] || exit $status
    missing "root and setpriv, for the ordinary-user case"
fi
[ $status -eq 0 ] && echo ok
exit $status
