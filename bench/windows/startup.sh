#!/usr/bin/env bash
# The Windows program beside the Linux one: piano.exe's size, its time from start to a shown window under
# Wine (warm: Wine's server and the program's pages already in memory) and its memory, under a private
# Xvfb and Wine prefix; then the Linux build's figures from bench/app/startup.sh.
# Prints numbers; never fails on them. Usage: bench/windows/startup.sh [runs]
set -uo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
wine64=/usr/lib/wine/wine64
exe=build/windows/piano.exe
tools/build-windows.sh piano >/dev/null || exit 1

work=$(mktemp -d /tmp/piano-bench-XXXXXX)
xvfb=
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
# The Chinese code page that the program is made for, when the Wine tests have made its locale.
[ -d build/windows/locale/zh_CN.UTF-8 ] && export LOCPATH=$PWD/build/windows/locale LANG=zh_CN.UTF-8
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p
$wine64 wineboot -i >/dev/null 2>&1

# One start: milliseconds until the window shows, then the resident and peak memory 4 s later (Wine's
# loader becomes the program's own process), then Esc ends it.
measure() {
  local t0 id= shown rss peak
  t0=$(date +%s%N)
  $wine64 "$exe" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 1000); do
    id=$(xdotool search --onlyvisible --name '电脑钢琴' 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.01
  done
  shown=$(( ($(date +%s%N) - t0) / 1000000 ))
  sleep 4
  rss=$(sed -n 's/^VmRSS:\s*\([0-9]*\).*/\1/p' "/proc/$pid/status")
  peak=$(sed -n 's/^VmHWM:\s*\([0-9]*\).*/\1/p' "/proc/$pid/status")
  xdotool mousemove 500 300 key Escape
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null
  wait "$pid"
  echo "$shown $((rss / 1024)) $((peak / 1024))"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "windows: piano.exe $(stat -c %s "$exe") bytes ($(( $(stat -c %s "$exe") / 1024 )) KiB, static, no DLL)"
read -r cold _ < <(measure)
echo "windows: first start after the prefix is made: window shown after $cold ms"
: >"$work/runs"
for i in $(seq "$runs"); do
  measure | tee -a "$work/runs" | awk -v i="$i" '{ print "windows: run " i ": shown " $1 " ms, resident after 4 s " $2 " MiB (peak " $3 " MiB)" }'
done
echo "windows: median over $runs warm runs: shown $(cut -d' ' -f1 "$work/runs" | median) ms," \
  "resident after 4 s $(cut -d' ' -f2 "$work/runs" | median) MiB (peak $(cut -d' ' -f3 "$work/runs" | median) MiB)"

[ -x build/default/app/piano ] || tools/build.sh default piano >/dev/null
echo "linux: build/default/app/piano $(stat -c %s build/default/app/piano) bytes (and the shared libraries it loads: Qt, FluidSynth, SDL2, ...)"
bench/app/startup.sh build/default "$runs" | sed 's/^/linux: /'
