# Shell helpers that start the sound server a test plays through, chosen by SOUND_SERVER: "pulseaudio" (the
# default), "pipewire", or "pipewire-pulse" (PipeWire, with the programs the test starts kept from its own
# API, so that they play through its PulseAudio service); sourced, not run, after peers.sh, pulse_server.sh
# and pipewire_server.sh.
#
#   server_need              exits 77 (skipped) when a program of the chosen server is not installed
#   server_start SINK[:ROLE]...  pulse_start or pipewire_start
#   server_stop / server_kill    ends it (SIGTERM / SIGKILL)
#   server_pids              its processes, for end_peers

server_need() {
    case ${SOUND_SERVER:-pulseaudio} in
    pipewire*) need pipewire wireplumber pw-cli dbus-daemon pactl parec ;;
    *) need pulseaudio pactl parec ;;
    esac
}

server_start() {
    case ${SOUND_SERVER:-pulseaudio} in
    pipewire) pipewire_start "$@" ;;
    # A remote of that name does not exist, so the program's native output finds no server.
    pipewire-pulse) pipewire_start "$@" && export PIPEWIRE_REMOTE=piano-test-none ;;
    *) pulse_start "$@" ;;
    esac
}

server_stop() {
    case ${SOUND_SERVER:-pulseaudio} in
    pipewire*) pipewire_stop ;;
    *) pulse_stop ;;
    esac
}

server_kill() {
    case ${SOUND_SERVER:-pulseaudio} in
    pipewire*) pipewire_kill ;;
    *) pulse_kill ;;
    esac
}

server_pids() { echo ${pulse_pid:-} $(pipewire_pids); }
