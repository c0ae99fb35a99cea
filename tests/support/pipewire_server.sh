# Shell helpers for the tests and benchmarks that play through a private PipeWire server; sourced, not run,
# after peers.sh and pulse_server.sh (whose record and stop_recording work here too).
# The server runs as on a desktop without a sound card: the PipeWire daemon, WirePlumber as its session
# manager (on a D-Bus session bus of its own), and PipeWire's PulseAudio service, which parec and pactl talk
# to; null sinks at 48 kHz made with the adapter factory.
#
#   pipewire_start SINK[:ROLE]...  starts the server in a new runtime folder ($work must be set) with one
#                            null sink per name, the first the default; streams of a media role go to the
#                            sink named with that role; exports what the clients need
#   pipewire_stop / pipewire_kill  ends the daemon, its session manager and its PulseAudio service
#                            (SIGTERM / SIGKILL); the bus stays, for a start again
#   pipewire_pids            the processes to end when the test ends
#
# The PulseAudio service is not installed from Debian's package (which would remove PulseAudio): it is
# the daemon run with that package's configuration, which pipewire_start writes into $work.

pipewire_start() {
    own_runtime
    export PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR"
    # WirePlumber keeps its state and reads its configuration per user: the test's own folders, not the user's.
    export XDG_STATE_HOME="$work/state"
    export XDG_CONFIG_HOME="$work/config"
    unset PIPEWIRE_LATENCY PIPEWIRE_PROPS
    mkdir -p "$XDG_STATE_HOME/wireplumber" "$XDG_CONFIG_HOME"
    # Routing by role as PulseAudio's intended-roles module does: WirePlumber restores a stream's sink from
    # the stream's role, which PipeWire spells with a capital letter.
    {
        echo "[restore-stream]"
        for spec in "$@"; do
            sink=${spec%%:*}
            role=${spec#"$sink"}
            role=${role#:}
            [ -n "$role" ] && echo "Output/Audio:media.role:$(echo "${role%"${role#?}"}" | tr a-z A-Z)${role#?}:target=$sink"
        done
    } >"$XDG_STATE_HOME/wireplumber/restore-stream"
    if [ -z "${pipewire_bus_pid:-}" ]; then
        dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --nofork --nopidfile >>"$work/dbus.log" 2>&1 &
        pipewire_bus_pid=$!
        wait_up_to 10 test -S "$XDG_RUNTIME_DIR/bus" || return 1
    fi
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    pipewire_pulse_config >"$work/pipewire-pulse.conf"

    pipewire >>"$work/pipewire.log" 2>&1 &
    pipewire_pid=$!
    # Asked, not looked for: a killed server leaves its socket file behind.
    wait_up_to 10 pipewire_answers || return 1
    wireplumber >>"$work/wireplumber.log" 2>&1 &
    wireplumber_pid=$!
    pipewire -c "$work/pipewire-pulse.conf" >>"$work/pipewire-pulse.log" 2>&1 &
    pipewire_pulse_pid=$!
    for spec in "$@"; do
        sink=${spec%%:*}
        pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=$sink media.class=Audio/Sink
            object.linger=true audio.position=[ FL FR ] audio.rate=48000 monitor.channel-volumes=true }" \
            >>"$work/pipewire.log" 2>&1 || return 1
    done
    sinks_ready() {
        for spec in "$@"; do
            pactl list short sinks 2>/dev/null | awk '{ print $2 }' | grep -qx "${spec%%:*}" || return 1
        done
    }
    wait_up_to 10 sinks_ready "$@" || return 1
    # Refused ("Not supported") until WirePlumber keeps the default sinks.
    wait_up_to 10 pactl set-default-sink "${1%%:*}" 2>/dev/null
}

pipewire_answers() { pw-cli info 0 >/dev/null 2>&1; }

pipewire_end() {
    kill "$1" $pipewire_pulse_pid $wireplumber_pid $pipewire_pid 2>/dev/null
    wait $pipewire_pulse_pid $wireplumber_pid $pipewire_pid 2>/dev/null
    pipewire_pid= wireplumber_pid= pipewire_pulse_pid=
}
pipewire_stop() { pipewire_end -TERM; }
pipewire_kill() { pipewire_end -KILL; }
pipewire_pids() { echo $pipewire_pulse_pid $wireplumber_pid $pipewire_pid ${pipewire_bus_pid:-}; }

# Debian's pipewire-pulse 0.3.65 configuration (/usr/share/pipewire/pipewire-pulse.conf), without its
# comments and its rules for other programs.
pipewire_pulse_config() {
    cat <<'EOF'
context.properties = {
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-rt
        args = {
            nice.level   = -11
        }
        flags = [ ifexists nofail ]
    }
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-protocol-pulse
        args = {
        }
    }
]
context.exec = [
]
pulse.cmd = [
    { cmd = "load-module" args = "module-always-sink" flags = [ ] }
]
stream.properties = {
}
pulse.properties = {
    server.address = [
        "unix:native"
    ]
    vm.overrides = {
        pulse.min.quantum = 1024/48000      # 22ms
    }
}
EOF
}
