# Shell helpers for the tests and benchmarks that run the real program beside peer programs of their own
# (an X server, a sound server); sourced, not run. POSIX sh, so that both sh and bash scripts can use it.
#
#   need TOOL...             when one of the tools is not installed: see missing
#   missing WHAT             exits 77 (skipped) saying what is missing; on a CI machine (CI=true), which
#                            installs every peer, exits 1 (failed) instead: a missing peer there is a
#                            broken set-up, never a pass
#   wait_for COMMAND...      polls the command every 0.1 s until it succeeds, for up to 30 s: generous, as
#                            the machine may be busy; returns 1 when it never does
#   wait_up_to S COMMAND...  the same for up to S seconds
#   start_xvfb               a private X server on a display it picks; exports DISPLAY once the server
#                            is ready; its pid is in $xvfb_pid ($work must be set)
#   end_peers PID...         ends the processes, waits for them and removes $work: for the EXIT trap
#   show_logs [LINES]        prints the last lines (20 by default) of every log in $work, for a failure
#   pixel X Y                the colour of a pixel in the client coordinates of the window at $X, $Y (as
#                            xdotool getwindowgeometry --shell sets them), as "r,g,b"
#   pixel_is X Y R,G,B       whether that pixel has that colour
#   now                      the time in seconds, to the nanosecond
#   own_runtime              gives the programs started from here a runtime folder of their own ($work/runtime)
#                            and no sound server of the user's: a sound client (the piano is one) would
#                            otherwise look for the user's server and, on a machine where no user session
#                            made a runtime folder, make its own folders in $TMPDIR

missing() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: missing on this CI machine, which must have it: $*"
        exit 1
    fi
    echo "skipped: missing $*"
    exit 77
}

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing "$tool (not installed)"
    done
}

wait_up_to() {
    tries=0
    limit=$(($1 * 10))
    shift
    until "$@"; do
        tries=$((tries + 1))
        [ $tries -ge $limit ] && return 1
        sleep 0.1
    done
    return 0
}

wait_for() { wait_up_to 30 "$@"; }

start_xvfb() {
    # Xvfb picks a free display number itself and writes it to fd 3 once it is ready.
    rm -f "$work/display"
    # -noreset: the server would otherwise reset when its last client leaves, and a program started
    # during that moment could not connect.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for test -s "$work/display" || return 1
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}

end_peers() {
    for pid in "$@"; do kill "$pid" 2>/dev/null || :; done
    wait 2>/dev/null
    rm -rf "$work"
}

show_logs() {
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $log"; tail -n "${1:-20}" "$log"; }
    done
    return 0
}

pixel() {
    import -window root "$work/shot.png" >/dev/null 2>&1 &&
        convert "$work/shot.png" -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- |
        sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }

now() { date +%s.%N; }

own_runtime() {
    export XDG_RUNTIME_DIR="$work/runtime"
    export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
    # PipeWire looks in its own runtime folder first, and may be told a server by name.
    unset PULSE_SERVER PULSE_SINK PIPEWIRE_RUNTIME_DIR PIPEWIRE_REMOTE
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}
