#!/usr/bin/env bash
# The real program's memory under a private Xvfb with SDL's dummy sound driver: after start and a first
# note, while and after the default tune plays, and after stepping through every instrument of the list,
# each beside the figure of whole-font loading and the goal. Prints numbers; never fails.
# Usage: bench/midi/memory.sh [build dir] [seconds of the tune to play; 0 stops after the first note]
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
row() { printf "%-50s %s   %-34s %s\n" "$1" "$2" "$3" "$4"; }
row "" "  now    " "whole-font loading" "goal"
sleep 3
row "resident after start:" "$(rss)" "216 MB" ""
# What the rest is: private memory against mapped files (libraries, fonts: shared with other processes)
# and the window's image shared with the X server.
awk '/^Anonymous:/{a=$2} /^Rss:/{r=$2} END{printf "  of which private %.1f MB, mapped files and shared memory %.1f MB\n", a/1024, (r-a)/1024}' \
  "/proc/$app/smaps_rollup"
xdotool windowfocus --sync "$win" key z
sleep 1
row "after a first note:" "$(rss)" "216 MB" "< 60 MB"
[ "$play" -eq 0 ] && exit 0
xdotool mousemove --window "$win" 24 640 click 1   # the play button
half=$((play / 2))
sleep "$half"
row "while the default tune plays (${half} s):" "$(rss)" "" ""
sleep $((play - half))
# The song's synth goes back once the tune has ended and its reverb has faded.
sleep 3
row "after the default tune has played:" "$(rss)" "about 315 MB (files played)" "< 80 MB"
# Every instrument in turn, clicked in the list (it gives the focus back to the window after each
# choice): 30 rows show at a time, 15 pixels apart, and ten wheel notches scroll 30 rows.
most=0
for item in $(seq 0 127); do
  page=$((item / 30))
  if [ $((item % 30)) -eq 0 ] && [ "$page" -gt 0 ]; then
    xdotool mousemove --window "$win" 80 200 click --repeat 10 --delay 20 5
  fi
  top=$((page * 30 > 98 ? 98 : page * 30))
  xdotool mousemove --window "$win" 80 $((40 + (item - top) * 15)) click 1
  sleep 0.2
  now=$(awk '/VmRSS/{print $2}' "/proc/$app/status")
  [ "$now" -gt "$most" ] && most=$now
done
sleep 1
row "most while stepping through the 128 instruments:" "$(awk -v k="$most" 'BEGIN{printf "%6.1f MB", k/1024}')" "" "bounded"
row "after stepping through the 128 instruments:" "$(rss)" "" ""
xdotool windowfocus --sync "$win" key z
sleep 1
row "and a note on the last one:" "$(rss)" "" ""
