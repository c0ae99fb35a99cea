# Shell helpers for the tests and benchmarks that play through a private PulseAudio server; sourced, not run,
# after peers.sh.
# The server runs without a sound card: null sinks at 48 kHz, whose monitors parec records.
#
#   pulse_start SINK[:ROLE]...  starts the server in a new runtime folder ($work must be set) with one null
#                            sink per name, the first the default; streams of a media role go to the sink
#                            named with that role; exports what the clients need
#   pulse_stop / pulse_kill  ends it (SIGTERM / SIGKILL)
#   record SINK FILE         records the sink's monitor as mono float32 into FILE; the pid is in $recorder
#   stop_recording           stops the recorder with SIGINT so that it writes what it holds

pulse_start() {
    own_runtime
    pulse_default=${1%%:*}
    for spec in "$@"; do
        sink=${spec%%:*}
        role=${spec#"$sink"}
        role=${role#:}
        set -- "$@" -L "module-null-sink sink_name=$sink rate=48000${role:+ sink_properties=device.intended_roles=$role}"
        shift
    done
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr "$@" -L module-intended-roles -L module-native-protocol-unix \
        >>"$work/pulseaudio.log" 2>&1 &
    pulse_pid=$!
    wait_up_to 10 pulse_answers || return 1
    pactl set-default-sink "$pulse_default" >/dev/null
}

pulse_answers() { pactl info >/dev/null 2>&1; }

pulse_stop() { kill "$pulse_pid" 2>/dev/null; wait "$pulse_pid" 2>/dev/null; pulse_pid=; }
pulse_kill() { kill -9 "$pulse_pid" 2>/dev/null; wait "$pulse_pid" 2>/dev/null; pulse_pid=; }

record() {
    # A small capture latency loses data on a busy machine and would fake dropouts.
    parec --latency-msec=200 -d "$1.monitor" --format=float32le --channels=1 --rate=48000 --raw >"$2" &
    recorder=$!
}

stop_recording() { kill -INT "$1" 2>/dev/null; wait "$1" 2>/dev/null; }

