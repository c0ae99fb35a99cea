#!/bin/sh
# The real program under real window managers: the hints it gives them offer moving and closing only
# (no resize, minimise or maximise), the manager then offers neither resizing nor maximising, the size
# hints allow one size, and the frame the manager draws around it makes 696 x 696.
# Usage: window_hints_test.sh <piano binary>. Exits 77 when a peer is missing.

piano=$1
. "$(dirname "$0")/../support/peers.sh"
need Xvfb xdotool xprop
managers=
for wm in openbox icewm; do command -v "$wm" >/dev/null 2>&1 && managers="$managers $wm"; done
[ -n "$managers" ] || missing "openbox or icewm"

work=$(mktemp -d)
own_runtime
pids=
stop_all() { for pid in $pids; do kill "$pid" 2>/dev/null; done; wait 2>/dev/null; pids=; }
trap 'end_peers $pids' EXIT
status=0
fail() { echo "FAIL ($wm): $*"; status=1; failed=yes; }

for wm in $managers; do
    failed=
    start_xvfb
    started=$?
    pids="$pids $xvfb_pid"
    [ $started -eq 0 ] || { fail "Xvfb did not start"; stop_all; continue; }
    HOME=$work "$wm" >"$work/$wm.log" 2>&1 &
    pids="$pids $!"
    # A manager announces itself on the root window once it runs.
    wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "$wm did not start"

    QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy TMPDIR="$work" "$piano" >"$work/piano.log" 2>&1 &
    pids="$pids $!"
    wait_for sh -c 'xdotool search --onlyvisible --name "电脑钢琴" >/dev/null 2>&1' || { fail "no window"; stop_all; continue; }
    window=$(xdotool search --onlyvisible --name "电脑钢琴" | head -n 1)

    # flags 0x3 (functions and decorations), functions 0x24 (move, close), decorations 0x1a (border,
    # title, menu).
    hints=$(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.*= //')
    [ "$hints" = "0x3, 0x24, 0x1a, 0x0, 0x0" ] || fail "Motif hints are '$hints'"

    # What the manager made of them: it offers neither resizing nor maximising.
    actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
    case "$actions" in
        *_NET_WM_ACTION_RESIZE* | *_NET_WM_ACTION_MAXIMIZE*) fail "the manager allows $actions" ;;
    esac

    normal=$(xprop -id "$window" WM_NORMAL_HINTS)
    min=$(echo "$normal" | sed -n 's/.*minimum size: \([0-9]* by [0-9]*\).*/\1/p')
    max=$(echo "$normal" | sed -n 's/.*maximum size: \([0-9]* by [0-9]*\).*/\1/p')
    [ -n "$min" ] && [ "$min" = "$max" ] || fail "minimum size '$min', maximum size '$max'"

    # The outer size: the client area plus the frame the manager reports. The client is shrunk once
    # the frame is known, so wait for it to settle.
    outer() {
        eval "$(xdotool getwindowgeometry --shell "$window")"
        set -- $(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //;s/,//g')
        [ $# -eq 4 ] && echo "$((WIDTH + $1 + $2))x$((HEIGHT + $3 + $4))"
    }
    outer_is_696() { [ "$(outer)" = 696x696 ]; }
    wait_for outer_is_696 || fail "outer size is $(outer)"
    [ -n "$failed" ] || echo "ok ($wm): hints $hints, size $min, frame $(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //'), outer $(outer)"
    stop_all
done
exit $status
