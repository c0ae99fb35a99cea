#!/usr/bin/env bash
# The real program's memory under a private Xvfb with SDL's dummy sound driver: after start, after a
# first note, and after the default tune has played. Prints numbers; never fails.
# Usage: bench/midi/memory.sh [build dir] [seconds of the tune to play]
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
play=${2:-130}
cmake --build "$build" --target piano >/dev/null
work=$(mktemp -d)
display=""
for n in $(seq 150 199); do
  if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
trap '[ -n "$app" ] && kill $app 2>/dev/null; kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done
SDL_AUDIODRIVER=dummy TMPDIR=$work XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=xcb "$build/app/piano" >"$work/log" 2>&1 &
app=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name "电脑钢琴" | head -1)
rss() { awk '/VmRSS/{printf "%6.1f MB", $2/1024}' "/proc/$app/status"; }
sleep 3
echo "resident after start:                $(rss)   (whole-font loading: 216 MB)"
xdotool windowfocus --sync "$win" key z
sleep 1
echo "after a first note:                  $(rss)"
xdotool mousemove --window "$win" 24 640 click 1   # the play button
sleep "$play"
echo "after ${play} s of the default tune:     $(rss)   (whole-font loading: about 315 MB)"
