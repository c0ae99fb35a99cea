#!/usr/bin/env bash
# A long session of the real program, played as a restless user would: on a virtual X display of its
# own, bound keys (letters and digits) pressed and released at random about 30 times a second, an
# instrument picked from the list every 10 s, ▲ every 20 s, a score loaded every 30 s and an
# accompaniment (mp3, wav, mid in turn) every 45 s through the open-file dialog. Every 10 s it samples
# the process's resident memory, CPU, open descriptors and threads from /proc, and prints them as a table.
#
# It fails when the program dies, when a key still shows pressed at the end, when resident memory grows
# by more than 2 MiB per 10 minutes after the first minute (a least-squares trend, from runs of three
# minutes on), or when descriptors or threads grow (the lowest count of the second half of the samples
# against the lowest of the first half, after a warm-up: transient threads do not count).
#
# With --cycles N it plays one fixed cycle N times instead, short enough for every CI run: each
# accompaniment loaded and played with keys over it, instrument 20 and then the piano picked, each score
# loaded, then ■ and a rest until memory settles (a song's synth goes back once it has rung out); the
# samples are taken at the end of each cycle. The first cycle fills what a session fills once; from then
# on a cycle leaves memory where it found it, but for Qt's image caches and the C library's fragments
# (measured: 0.6 MiB a cycle). It fails, besides the above, when resident memory grows by more than
# SOAK_CYCLE_MIB (1.5) a cycle on average from the end of the first cycle, or when descriptors or
# threads are more than then.
# Usage: bench/soak/soak.sh SECONDS [piano binary]   (3600 by hand)
#        bench/soak/soak.sh --cycles N [piano binary]   (4 in tools/test.sh)
# SOAK_KEEP=folder keeps the program's output, the samples and the screenshots there.
set -uo pipefail
cd "$(dirname "$0")/../.."
cycles=0
if [ "${1:-}" = --cycles ]; then
  cycles=${2:?usage: bench/soak/soak.sh --cycles N [piano binary]}
  shift 2
  duration=0
else
  duration=${1:?usage: bench/soak/soak.sh SECONDS [piano binary]}
  shift
fi
piano=${1:-build/default/app/piano}
corpus=${PIANO_CORPUS:-$PWD/../shared/corpus}
. tests/support/peers.sh
need Xvfb xdotool import compare
[ -x "$piano" ] || { echo "no program at $piano"; exit 1; }

work=$(mktemp -d)
own_runtime
pids=()
trap 'end_peers "${pids[@]}"' EXIT
fail() { echo "FAIL: $*"; tail -n 20 "$work/piano.log" 2>/dev/null; exit 1; }
elapsed() { awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%d", a - b }'; }

# The files the dialogs will be given, with plain names that type easily. The public test files when
# they are there; otherwise tones made here (and the program's own temp tune for the MIDI file).
mkdir -p "$work/files"
take() { [ -f "$1" ] && cp "$1" "$work/files/$2"; }
take "$corpus/mp3/taglib-tests-data/xing.mp3" song.mp3 ||
  { command -v lame >/dev/null && sox -n -r 44100 -c 2 "$work/t.wav" synth 3 sine 440 2>/dev/null &&
    lame --quiet "$work/t.wav" "$work/files/song.mp3"; }
take "$corpus/wav/taglib-tests-data/pcm_with_fact_chunk.wav" song.wav ||
  sox -n -r 44100 -c 2 "$work/files/song.wav" synth 3 sine 330 2>/dev/null
take "$corpus/midi/jazz-soft-test-midi-files/midi/test-all-gm-sounds.mid" song.mid
take "$corpus/bmp/bmpsuite/g/rgb24.bmp" score.bmp || convert -size 127x64 gradient:red-blue "$work/files/score.bmp"
take "$corpus/jpeg/libjpeg-turbo-testimages/testorig.jpg" score.jpg || convert -size 227x149 plasma:fractal "$work/files/score.jpg"
take "$corpus/gif/pygif-test-suite/animation.gif" score.gif || convert -size 64x64 xc:green "$work/files/score.gif"
accompaniments=() scores=()
for f in song.mp3 song.wav song.mid; do [ -f "$work/files/$f" ] && accompaniments+=("$work/files/$f"); done
for f in score.bmp score.jpg score.gif; do [ -f "$work/files/$f" ] && scores+=("$work/files/$f"); done

start_xvfb || fail "Xvfb did not start"
pids+=("$xvfb_pid")

# No sound card here: SDL's dummy driver stands in for one and still pulls the sound at its pace.
QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} TMPDIR="$work" "$piano" >"$work/piano.log" 2>&1 &
app=$!
pids+=($app)
wait_up_to 60 sh -c 'xdotool search --name "电脑钢琴" >/dev/null 2>&1' || fail "no window"
win=$(xdotool search --name "电脑钢琴" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$win")"   # X, Y of the client area
[ -f "$work/files/song.mid" ] || { wait_up_to 30 test -s "$work/苍海一声笑.mid" && cp "$work/苍海一声笑.mid" "$work/files/song.mid" && accompaniments+=("$work/files/song.mid"); }
xdotool windowfocus --sync "$win"
sleep 2

# The piano keys fill client x 176..679, y 528..623; at rest they look as they do now.
keys_shot() { import -window root -crop "504x96+$((X + 176))+$((Y + 528))" +repage "$1" 2>/dev/null; }
keys_shot "$work/keys-rest.png" || fail "no screenshot"

bound=(z x c v b n m s d f g h j k e r t y u i o a q w 1 2 3 4 5 6 7 8 9 0 p l)
# About one second of play: 30 random keys, each held ~12 ms; with xdotool's own time per event
# that makes some 30 a second.
storm() {
  local args=(windowfocus "$win") i k
  for ((i = 0; i < 30; i++)); do
    k=${bound[RANDOM % ${#bound[@]}]}
    args+=(keydown --delay 0 "$k" sleep 0.012 keyup --delay 0 "$k" sleep 0.01)
  done
  xdotool "${args[@]}" 2>/dev/null
}
click() { xdotool mousemove "$((X + $1))" "$((Y + $2))" click 1; }

loads_ok=0 loads_failed=0
# Clicks a load button, types the file's path into the dialog and takes it.
load() {
  local button_y=$1 path=$2 dialog
  click 88 "$button_y"
  if ! wait_up_to 30 sh -c 'xdotool search --onlyvisible --name "MIDI电子琴" >/dev/null 2>&1'; then
    loads_failed=$((loads_failed + 1)); echo "  no dialog at $(elapsed) s"; return
  fi
  dialog=$(xdotool search --onlyvisible --name "MIDI电子琴" | head -n 1)
  sleep 0.5
  xdotool windowfocus --sync "$dialog" key ctrl+a type --delay 20 "$path"
  xdotool key Return
  # On a slow run the name completer's list can still be up and take the first Return for itself.
  wait_up_to 15 sh -c "! xdotool search --onlyvisible --name 'MIDI电子琴' >/dev/null 2>&1" ||
    xdotool windowfocus --sync "$dialog" key Return 2>/dev/null
  if wait_up_to 45 sh -c "! xdotool search --onlyvisible --name 'MIDI电子琴' >/dev/null 2>&1"; then
    loads_ok=$((loads_ok + 1))
  else
    loads_failed=$((loads_failed + 1)); echo "  the dialog stayed open at $(elapsed) s"
    xdotool key Escape
    wait_up_to 30 sh -c "! xdotool search --onlyvisible --name 'MIDI电子琴' >/dev/null 2>&1" || fail "the dialog does not close"
  fi
  sleep 1
  xdotool windowfocus "$win" 2>/dev/null
}

ticks_per_s=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
samples="$work/samples"
last_ticks=$(cpu_ticks) last_t=$(now)
sample() {
  local t=$1 rss threads fds ticks wall
  kill -0 "$app" 2>/dev/null || fail "the program died at $t s"
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app/status")
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$app/status")
  fds=$(ls "/proc/$app/fd" | wc -l)
  ticks=$(cpu_ticks) wall=$(now)
  awk -v t="$t" -v rss="$rss" -v fds="$fds" -v th="$threads" -v dt="$((ticks - last_ticks))" \
      -v hz="$ticks_per_s" -v dw="$(awk -v a="$wall" -v b="$last_t" 'BEGIN { print a - b }')" \
      'BEGIN { printf "%6d %10.1f %6.1f %5d %8d\n", t, rss / 1024, (dw > 0 ? 100 * dt / hz / dw : 0), fds, th }' >>"$samples"
  last_ticks=$ticks last_t=$wall
}

start=$(now)
next_sample=0 next_instrument=10 next_play=20 next_score=5 next_accompaniment=12
n_score=0 n_accompaniment=0 presses=0
storm_time=0
# A storm of 30 presses, its time added to the keys' playing time.
timed_storm() {
  local begun
  begun=$(now)
  storm; presses=$((presses + 30))
  storm_time=$(awk -v a="$(now)" -v b="$begun" -v s="$storm_time" 'BEGIN { print s + a - b }')
}
# The fixed cycle: what a session does, in the same order each time, ending at rest.
cycle() {
  local f
  for f in "${accompaniments[@]}"; do
    load 540 "$f"; n_accompaniment=$((n_accompaniment + 1))
    click 24 640
    timed_storm; timed_storm
  done
  # Instrument 20, then back to the piano: each cycle ends with the same instrument's samples held.
  click 88 325
  click 88 40
  for f in "${scores[@]}"; do load 508 "$f"; n_score=$((n_score + 1)); done
  click 104 640
  settle
}
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$app/status"; }
# A stopped song's synth goes back once it has rung out, a few seconds on: waits for at least 4 s, then
# until resident memory holds within 512 KiB for a second (up to 30 s).
settle() {
  local waited=0 before after
  sleep 4
  before=$(rss_kib)
  while [ $waited -lt 26 ]; do
    sleep 1; waited=$((waited + 1))
    after=$(rss_kib)
    [ $((before - after)) -lt 512 ] && [ $((after - before)) -lt 512 ] && break
    before=$after
  done
}
for ((c = 1; c <= cycles; c++)); do
  cycle
  sample "$c"
done
while [ "$cycles" -eq 0 ]; do
  t=$(elapsed)
  [ "$t" -ge "$duration" ] && break
  timed_storm
  t=$(elapsed)
  if [ "$t" -ge "$next_sample" ]; then sample "$t"; next_sample=$((next_sample + 10)); fi
  if [ "$t" -ge "$next_instrument" ]; then
    click 88 "$((40 + RANDOM % 440))"; next_instrument=$((next_instrument + 10))
  fi
  if [ "$t" -ge "$next_play" ]; then click 24 640; next_play=$((next_play + 20)); fi
  if [ "$t" -ge "$next_score" ] && [ ${#scores[@]} -gt 0 ]; then
    load 508 "${scores[n_score % ${#scores[@]}]}"; n_score=$((n_score + 1)); next_score=$((next_score + 30))
  fi
  if [ "$t" -ge "$next_accompaniment" ] && [ ${#accompaniments[@]} -gt 0 ]; then
    load 540 "${accompaniments[n_accompaniment % ${#accompaniments[@]}]}"
    n_accompaniment=$((n_accompaniment + 1)); next_accompaniment=$((next_accompaniment + 45))
  fi
done
sleep 2   # key-ups reach the handlers a little late
[ "$cycles" -eq 0 ] && sample "$(elapsed)"

[ "$cycles" -gt 0 ] && duration=$(elapsed)
echo "soak: $duration s, $([ "$cycles" -gt 0 ] && echo "$cycles cycles, ")$presses key presses ($(awk -v p=$presses -v s="$storm_time" 'BEGIN { printf "%.0f", (s > 0 ? p / s : 0) }') a second while the keys played), $n_score score and $n_accompaniment accompaniment loads ($loads_failed failed)"
printf '%6s %10s %6s %5s %8s\n' "t(s)" "rss(MiB)" "cpu%" "fds" "threads"
cat "$samples"

status=0
keys_shot "$work/keys-end.png" || fail "no screenshot at the end"
[ -n "${SOAK_KEEP:-}" ] && mkdir -p "$SOAK_KEEP" && import -window "$win" "$SOAK_KEEP/window-end.png" 2>/dev/null
different=$(compare -metric AE "$work/keys-rest.png" "$work/keys-end.png" null: 2>&1)
if [ "$different" != 0 ]; then
  echo "FAIL: $different pixels of the keyboard differ from its look at rest: a key is left held"; status=1
  # Where the two looks may be kept for a closer view.
  [ -n "${SOAK_KEEP:-}" ] && mkdir -p "$SOAK_KEEP" && cp "$work"/keys-*.png "$SOAK_KEEP"/
else
  echo "ok: no key is left held"
fi

if [ "$cycles" -gt 0 ]; then
  # The level after the first cycle, which has warmed every cache a session fills once.
  verdict=$(awk -v limit="${SOAK_CYCLE_MIB:-1.5}" '
    NR == 1 { r1 = $2; f1 = $4; h1 = $5; next }
    { last = $2; n = NR - 1; if ($4 > f1 || $5 > h1) { bad = 1; more = more " " $1 } }
    END {
      if (NR < 2) { print "FAIL too few cycles"; exit }
      rate = (last - r1) / n
      if (rate > limit) bad = 1
      printf "%s memory %.1f -> %.1f MiB from the first cycle to the last, %.2f MiB a cycle (limit %s), fds %d, threads %d after the first%s\n",
        bad ? "FAIL" : "ok", r1, last, rate, limit, f1, h1, more != "" ? "; more descriptors or threads after cycle" more : ""
    }' "$samples")
  echo "${verdict/#FAIL /FAIL: }" | sed "s/^ok /ok: /"
  case $verdict in FAIL*) status=1 ;; esac
fi

if [ "$cycles" -eq 0 ]; then
  # Trends. Warm-up: the first minute, or the first third of a shorter run.
  warm=60
  [ "$duration" -lt 180 ] && warm=$((duration / 3))
  verdict=$(awk -v warm="$warm" -v duration="$duration" '
    $1 >= warm { n++; t[n] = $1; r[n] = $2; f[n] = $4; h[n] = $5 }
    END {
      if (n < 2) { print "skip"; exit }
      half = int(n / 2)
      fa = fb = ha = hb = 1e9
      for (i = 1; i <= n; i++) {
        if (i <= half) { if (f[i] < fa) fa = f[i]; if (h[i] < ha) ha = h[i] }
        else           { if (f[i] < fb) fb = f[i]; if (h[i] < hb) hb = h[i] }
      }
      out = sprintf("fds %d -> %d, threads %d -> %d", fa, fb, ha, hb)
      bad = (fb > fa) || (hb > ha)
      # Memory: the least-squares slope of the samples after the first minute.
      m = 0
      for (i = 1; i <= n; i++) if (t[i] >= 60) { m++; x[m] = t[i]; y[m] = r[i] }
      if (duration >= 180 && m >= 3) {
        for (i = 1; i <= m; i++) { sx += x[i]; sy += y[i] }
        mx = sx / m; my = sy / m
        for (i = 1; i <= m; i++) { sxy += (x[i] - mx) * (y[i] - my); sxx += (x[i] - mx) ^ 2 }
        slope = sxx > 0 ? sxy / sxx * 600 : 0
        out = out sprintf(", memory %.2f MiB per 10 min after the first minute (%.1f -> %.1f MiB)", slope, y[1], y[m])
        if (slope > 2) bad = 1
      } else {
        out = out ", memory trend: run too short (from 180 s on)"
      }
      print (bad ? "FAIL " : "ok ") out
    }' "$samples")
  echo "${verdict/#FAIL /FAIL: }" | sed "s/^ok /ok: /"
  case $verdict in FAIL*) status=1 ;; esac
fi

# Esc ends the program; it must end by itself and with 0.
xdotool windowfocus --sync "$win" key Escape 2>/dev/null
if wait_up_to 30 sh -c "! kill -0 $app 2>/dev/null"; then
  wait "$app"; code=$?
  [ $code = 0 ] && echo "ok: the program ended with 0" || { echo "FAIL: the program ended with $code"; status=1; }
else
  echo "FAIL: Esc did not end the program"; status=1
fi
[ -n "${SOAK_KEEP:-}" ] && mkdir -p "$SOAK_KEEP" && cp "$work/piano.log" "$work/samples" "$SOAK_KEEP"/
[ $status = 0 ] || { echo "--- program output"; tail -n 20 "$work/piano.log"; }
exit $status
