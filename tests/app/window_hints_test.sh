#!/bin/sh
# The real program under real window managers, ten starts under each: the hints it gives them offer
# moving and closing only (no resize, minimise or maximise), and what each manager then allows
# (_NET_WM_ALLOWED_ACTIONS) and draws (the buttons of the title bar, each a window of the manager's)
# holds that as far as the manager lets a program say so. The size hints allow one size, and the frame
# drawn around the window makes 696 x 696.
#
# icewm honours the hints whole: no minimise or maximise box, and neither action is allowed. A window
# of the same manager without such hints (xmessage) shows both boxes, so the check can see them.
#
# openbox lets no ordinary window give up minimising: where it reads the Motif hints, it applies the
# resize and move bits and leaves the minimise (and close) bits out on purpose ("dont let mwm hints kill
# any buttons", client.c), and only menu, toolbar, splash, desktop and dock windows lose the action by
# their type (windows that cannot be clicked into focus, or are no application window at all). So
# under openbox the minimise box stays, and a minimise request iconifies the window. What can be held
# there is held: no resizing or maximising is allowed, and the maximise box, which openbox keeps drawn
# (in its theme's disabled look) because removing it would move the minimise box, does nothing when
# clicked, nor does a double click on the title.
# Usage: window_hints_test.sh <piano binary>. Exits 77 when a peer is missing.

piano=$1
. "$(dirname "$0")/../support/peers.sh"
need Xvfb xdotool xprop xwininfo xmessage openbox icewm

starts=10
work=$(mktemp -d)
own_runtime
pids=
stop_all() { for pid in $pids; do kill "$pid" 2>/dev/null; done; wait 2>/dev/null; pids=; }
trap 'end_peers $pids' EXIT
status=0
# A failure shows what the program, the manager and the X server printed.
fail() {
    echo "FAIL ($wm, start $n): $*"
    show_logs 15
    status=1
    failed=yes
}

# The manager's outermost window around client window $1 (the one whose parent is the root).
frame_of() {
    w=$1
    while :; do
        parent=$(xwininfo -id "$w" -tree | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        xwininfo -id "$w" -tree | grep -q 'Parent window id: .*(the root window)' && break
        w=$parent
    done
    echo "$w"
}
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
# icewm names its title bar buttons: the viewable ones among Minimize, Maximize and Close.
icewm_boxes() {
    for id in $(xwininfo -id "$(frame_of "$1")" -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "\(Minimize\|Maximize\|Close\)".*/\1/p'); do
        viewable "$id" && xwininfo -id "$id" | sed -n 's/.*Window id: 0x[0-9a-f]* "\(.*\)"/\1/p'
    done | sort | tr '\n' ' '
}
# openbox's buttons are unnamed windows in its title bar: the viewable squares on the title's right
# half, from the left, as "x,y" centres on the screen.
openbox_right_boxes() {
    frame=$(frame_of "$1")
    eval "$(xdotool getwindowgeometry --shell "$1" | sed 's/^/CLIENT_/')"
    xwininfo -id "$frame" -tree |
        sed -n 's/^ *\(0x[0-9a-f]*\) (has no name): ()  \([0-9]*\)x\([0-9]*\)+-\{0,1\}[0-9]*+-\{0,1\}[0-9]*  +\([0-9-]*\)+\([0-9-]*\).*/\1 \2 \3 \4 \5/p' |
        while read -r id w h x y; do
            [ "$w" = "$h" ] && [ "$w" -ge 8 ] && [ "$y" -lt "$CLIENT_Y" ] && [ "$x" -gt "$((CLIENT_X + CLIENT_WIDTH / 2))" ] &&
                viewable "$id" && echo "$x $((x + w / 2)),$((y + h / 2))"
        done | sort -n | cut -d' ' -f2
}
state_of() { xprop -id "$1" _NET_WM_STATE WM_STATE | tr '\n' ' '; }
size_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }

for wm in openbox icewm; do
    rm -f "$work/piano.log"
    n=0
    failed=
    start_xvfb || { fail "Xvfb did not start"; continue; }
    pids="$pids $xvfb_pid"
    HOME=$work "$wm" >"$work/$wm.log" 2>&1 &
    pids="$pids $!"
    # A manager announces itself on the root window once it runs.
    wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "$wm did not start"

    # A window without hints of its own, so that the checks below are seen to find what they look for:
    # icewm draws it all three boxes, and openbox's maximise box maximises it.
    xmessage -title plain -geometry 400x200 plain >/dev/null 2>&1 &
    plain_pid=$!
    wait_for sh -c 'xdotool search --onlyvisible --name "^plain$" >/dev/null 2>&1' || fail "no xmessage window"
    plain=$(xdotool search --onlyvisible --name "^plain$" | head -n 1)
    if [ "$wm" = icewm ]; then
        plain_boxes() { [ "$(icewm_boxes "$plain")" = "Close Maximize Minimize " ]; }
        wait_for plain_boxes || fail "a plain window shows the boxes '$(icewm_boxes "$plain")'"
    else
        plain_three() { [ "$(openbox_right_boxes "$plain" | wc -l)" -eq 3 ]; }
        wait_for plain_three || fail "a plain window shows $(openbox_right_boxes "$plain" | wc -l) boxes"
        box=$(openbox_right_boxes "$plain" | sed -n 2p)
        xdotool mousemove "${box%,*}" "${box#*,}" click 1
        plain_maximised() { state_of "$plain" | grep -q _NET_WM_STATE_MAXIMIZED; }
        wait_for plain_maximised || fail "the maximise box did not maximise a plain window"
    fi
    kill "$plain_pid"
    wait "$plain_pid" 2>/dev/null

    while [ $n -lt $starts ]; do
        n=$((n + 1))
        QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy TMPDIR="$work" "$piano" >"$work/piano.log" 2>&1 &
        piano_pid=$!
        wait_for sh -c 'xdotool search --onlyvisible --name "电脑钢琴" >/dev/null 2>&1' || { fail "no window"; kill $piano_pid; continue; }
        window=$(xdotool search --onlyvisible --name "电脑钢琴" | head -n 1)

        # flags 0x3 (functions and decorations), functions 0x24 (move, close), decorations 0x1a
        # (border, title, menu).
        hints=$(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.*= //')
        [ "$hints" = "0x3, 0x24, 0x1a, 0x0, 0x0" ] || fail "Motif hints are '$hints'"

        normal=$(xprop -id "$window" WM_NORMAL_HINTS)
        min=$(echo "$normal" | sed -n 's/.*minimum size: \([0-9]* by [0-9]*\).*/\1/p')
        max=$(echo "$normal" | sed -n 's/.*maximum size: \([0-9]* by [0-9]*\).*/\1/p')
        [ -n "$min" ] && [ "$min" = "$max" ] || fail "minimum size '$min', maximum size '$max'"

        # What the manager allows, once it has read the hints: closing and moving, never resizing or
        # maximising; under icewm never minimising either.
        actions_settled() {
            actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
            case "$actions" in *_NET_WM_ACTION_CLOSE*) ;; *) return 1 ;; esac
            case "$actions" in *_NET_WM_ACTION_RESIZE* | *_NET_WM_ACTION_MAXIMIZE*) return 1 ;; esac
            [ "$wm" = openbox ] && return 0
            case "$actions" in *_NET_WM_ACTION_MINIMIZE*) return 1 ;; esac
        }
        wait_for actions_settled || fail "the manager allows $actions"

        # What the manager draws.
        if [ "$wm" = icewm ]; then
            close_only() { [ "$(icewm_boxes "$window")" = "Close " ]; }
            wait_for close_only || fail "the title bar shows the boxes '$(icewm_boxes "$window")'"
        else
            three() { [ "$(openbox_right_boxes "$window" | wc -l)" -eq 3 ]; }
            wait_for three || fail "openbox draws $(openbox_right_boxes "$window" | wc -l) boxes, not minimise, maximise and close"
        fi

        # The outer size: the client area plus the frame the manager reports. The client is shrunk
        # once the frame is known, so wait for it to settle.
        outer() {
            eval "$(xdotool getwindowgeometry --shell "$window")"
            set -- $(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //;s/,//g')
            [ $# -eq 4 ] && echo "$((WIDTH + $1 + $2))x$((HEIGHT + $3 + $4))"
        }
        outer_is_696() { [ "$(outer)" = 696x696 ]; }
        wait_for outer_is_696 || fail "outer size is $(outer)"

        if [ $n -eq 1 ]; then
            # The player's ways to maximise: a double click on the title (icewm's way) and the
            # maximise box where there is one. Neither changes the size or the state.
            size=$(size_of "$window")
            state=$(state_of "$window")
            eval "$(xdotool getwindowgeometry --shell "$window")"
            xdotool mousemove "$((X + 300))" "$((Y - 8))" click --repeat 2 --delay 80 1
            sleep 0.5
            if [ "$wm" = openbox ]; then
                box=$(openbox_right_boxes "$window" | sed -n 2p)
                xdotool mousemove "${box%,*}" "${box#*,}" click 1
                sleep 0.5
            fi
            [ "$(size_of "$window")" = "$size" ] && [ "$(state_of "$window")" = "$state" ] ||
                fail "maximised: size $(size_of "$window") (was $size), state $(state_of "$window")"

            # A minimise request: icewm refuses it; openbox, as said above, iconifies the window.
            xdotool windowminimize "$window"
            sleep 0.5
            minimised=$(xprop -id "$window" WM_STATE | sed -n 's/.*window state: //p')
            if [ "$wm" = icewm ]; then
                [ "$minimised" = Normal ] || fail "a minimise request left the window $minimised"
            else
                echo "note (openbox): a minimise request leaves the window $minimised; openbox offers minimising to every ordinary window"
            fi
        fi
        kill "$piano_pid"
        wait "$piano_pid" 2>/dev/null
    done
    [ -n "$failed" ] || echo "ok ($wm): $starts starts: hints $hints, size $min, allowed $(echo "$actions" | sed 's/.*= //;s/_NET_WM_ACTION_//g'), outer 696x696"
    stop_all
done
exit $status
