# Recording what the Windows build plays, for the scripts that test it: the private PulseAudio server's
# null sink t, 48 kHz mono, as the sound checks read it.

# Starts recording the null sink's monitor into $1 (its pid in $recorder) and returns once the server
# has the recording stream: parec can take a second to connect on a busy machine, and a recording that
# starts late misses the beginning of what it is to hear.
start_recording() {
  local before
  before=$(pactl list short source-outputs 2>/dev/null | wc -l)
  parec --latency-msec=200 -d t.monitor --format=s16le --rate=48000 --channels=1 --raw "$1" &
  recorder=$!
  for _ in $(seq 100); do
    [ "$(pactl list short source-outputs 2>/dev/null | wc -l)" -gt "$before" ] && break
    sleep 0.05
  done
  sleep 0.2
}
