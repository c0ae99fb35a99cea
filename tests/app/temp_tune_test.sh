#!/bin/sh
# The real program's temporary tune in a shared temporary folder. Two programs started at the same
# moment leave the complete tune and nothing beside it; and, when run by an ordinary user, a link that
# another user planted under the tune's name to that user's own file leaves the file whole.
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
else
    [ $status -eq 0 ] || exit $status
    missing "root and setpriv, for the ordinary-user case"
fi
[ $status -eq 0 ] && echo ok
exit $status
