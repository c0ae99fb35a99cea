#!/usr/bin/env bash
# Sets everything up and runs every test: the optimised build (with the sound-server tests), then the
# sanitizer build with the fuzz targets' smoke runs, a soak of the real program (a session's cycle played
# four times, memory back to its level after each), the sound engine's tests under ThreadSanitizer, the
# Windows build's tests under Wine, then the Debian package's install test. After each ctest run the
# skipped tests are listed; on a CI machine (CI=true) a skip that tests/README.md does not allow fails.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The JACK tests start servers of their own. A server that was killed (a run cut short) stays in JACK's
# shared-memory registry, which holds few servers; with no JACK server running, that state is stale.
if ! pgrep -x jackd >/dev/null 2>&1 && ! pgrep -x jackdbus >/dev/null 2>&1; then
  rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_sem.* /dev/shm/jack_db-* 2>/dev/null || true
fi
status=0
begun=$SECONDS
# Runs a step of the run ($1 names it) with a bound of $2 seconds, after which it is ended and fails:
# a step that hangs costs its bound, never the whole run. Says how long each step took.
step() {
  local name=$1 limit=$2 t=$SECONDS rc=0
  shift 2
  timeout --kill-after=30 "$limit" "$@" || rc=$?
  [ $rc = 124 ] && echo "FAIL: $name did not end within $limit s" >&2
  echo "--- $name: $((SECONDS - t)) s (run so far $((SECONDS - begun)) s)"
  return $rc
}
# One ctest run of a preset, its skips checked.
run_ctest() {
  local junit=$PWD/build/$1/junit.xml
  rm -f "$junit"
  step "$1 tests" "$2" ctest --preset "$1" --output-junit "$junit" || status=1
  tools/check-skips.py "$junit" || status=1
}
for preset in default asan; do
  echo "=== $preset build ==="
  step "$preset build" 3600 tools/build.sh "$preset"
  echo "=== $preset tests ==="
  run_ctest "$preset" 1500
done
echo "=== a session's cycle played four times on the real program ==="
step soak 600 bench/soak/soak.sh --cycles 4 build/default/app/piano || { rc=$?; [ $rc = 77 ] || status=1; }
# Only what runs threads around the audio callback: the audio, MIDI and media engine tests (the preset
# selects them by label).
echo "=== tsan build ==="
step "tsan build" 3600 tools/build.sh tsan tests_audio tests_media tests_midi
echo "=== tsan tests ==="
run_ctest tsan 600
echo "=== windows build and tests under Wine ==="
step windows 1800 tests/windows/run.sh || status=1
# The Debian package: built, checked by lintian, installed with apt, started from its menu entry, purged.
echo "=== package ==="
if step "package build" 1200 tools/package.sh; then
  step "package install" 600 tests/dist/package_install_test.sh build/diannao-gangqin_*.deb || status=1
else
  status=1
fi
exit $status
