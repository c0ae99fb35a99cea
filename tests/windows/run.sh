#!/usr/bin/env bash
# Builds the Windows program and runs its tests under Wine: the cross-built tests through ctest with
# wine64 as its emulator, then the sound of the MCI service and of the program's own output recorded
# from a private PulseAudio server, the real piano.exe (tests/windows/exe/run.sh), and the installer
# (tests/windows/installer_test.sh).
# Everything it starts (Wine prefix, wineserver, PulseAudio) is private to this run and goes with it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/windows/recording.sh
wine64=/usr/lib/wine/wine64

start=$SECONDS
tools/install-deps.sh
tools/build-windows.sh
echo "windows build: $((SECONDS - start)) s"

# Reference data that needs Linux tools, made first: pictures that ImageMagick makes (a JPEG that the
# decoder scales down for the box, progressive, grey and CMYK ones, an animation), and what the Linux
# build's decoders, checked against ImageMagick, make of them and of the corpus.
reference=build/windows/reference
made=$reference/made
if [ ! -f "$made/done" ]; then
  rm -rf "$made"
  mkdir -p "$made"
  convert -size 4032x3024 gradient:red-blue -quality 80 "$made/scaled.jpg"
  convert rose: -resize 1200x900! -interlace JPEG "$made/progressive.jpg"
  convert logo: -colorspace Gray "$made/grey.jpg"
  convert rose: -colorspace CMYK "$made/cmyk.jpg"
  convert rose: -type palette BMP3:"$made/palette.bmp"
  convert -delay 20 -size 64x48 xc:red xc:blue -loop 3 "$made/animation.gif"
  touch "$made/done"
fi
corpus=$(cmake -L -N build/windows 2>/dev/null | sed -n 's/^PIANO_CORPUS_DIR:PATH=//p')
tools/build.sh default picture_digest >/dev/null
build/default/tests/windows/picture_digest "$corpus" >"$reference/corpus-digests.txt"
build/default/tests/windows/picture_digest "$made" >"$reference/made-digests.txt"

work=$(mktemp -d /tmp/piano-wine-XXXXXX)
pulse_pid=
cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
  fi
  [ -z "$pulse_pid" ] || kill "$pulse_pid" 2>/dev/null || true
  exec 3>&-
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The files the MCI tests play: 4 s of a tone each, a wav (also under a Chinese name) and an mp3, the
# default tune, and text under a sound file's name.
media=$work/media
mkdir -p "$media"
sox -n -r 44100 -c 2 -b 16 "$media/tone440.wav" synth 4 sine 440 gain -6
sox -n -r 44100 -c 2 -b 16 "$work/tone660.wav" synth 4 sine 660 gain -6
lame --quiet -b 192 "$work/tone660.wav" "$media/tone660.mp3"
cp "$media/tone440.wav" "$media/苍海一声笑 伴奏.wav"
cp resources/tune.mid "$media/苍海一声笑.mid"
echo "this is not a sound file" >"$media/not-audio.wav"
winpath() { echo "Z:${1//\//\\}"; }

# A sound server of our own with a null sink at 48 kHz, whose monitor the recording reads.
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
  -L "module-null-sink sink_name=t rate=48000" -L module-native-protocol-unix >"$work/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null

# Wine runs as the Chinese Windows the piano is made for: ANSI code page 936, which Wine takes from a
# zh_CN locale (made here once, kept under build/). Some of Wine's own code goes through that code page,
# such as MCI's wave device opening its file, so a Chinese file name opens only with it.
locales=$PWD/build/windows/locale
if [ ! -d "$locales/zh_CN.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" || [ -d "$locales/zh_CN.UTF-8" ]
fi
export LOCPATH=$locales LANG=zh_CN.UTF-8

# A throw-away Wine prefix whose audio driver is the recording MIDI driver (sound handed on to PulseAudio).
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko: nothing here needs them, and Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
t=$SECONDS
# One wineserver for the whole run, started before ctest: otherwise the first Wine process's helpers
# inherit ctest's output pipe and ctest waits for them until its timeout.
mkdir -p "$WINEPREFIX"
wineserver -p
$wine64 wineboot -i >/dev/null 2>&1
cp build/windows/tests/windows/winepianorec.drv "$WINEPREFIX/drive_c/windows/system32/"
$wine64 reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pianorec /f >/dev/null 2>&1
# Wine ends its services when the last program ends and starts them again with the next one, so each
# test program would start them anew, and they too would inherit the pipe. A program kept waiting for
# the whole run keeps them up; a first MCI open, of a file that is not there, starts the ones that the
# multimedia library asks for (plug and play).
mkfifo "$work/keep"
exec 3<>"$work/keep"
$wine64 cmd <"$work/keep" >/dev/null 2>&1 &
$wine64 build/windows/tests/windows/mci_play.exe waveaudio 'Z:\nothing.wav' 0 0 0 >/dev/null 2>&1 || true
echo "wine prefix: $((SECONDS - t)) s"

export PIANO_MIDI_RECORD
PIANO_MIDI_RECORD=$(winpath "$work/midi-record.txt")
export PIANO_MEDIA_DIR
PIANO_MEDIA_DIR=$(winpath "$media")
# The SoundFont beside piano.exe, which FluidSynth's test loads.
export PIANO_SOUNDFONT
PIANO_SOUNDFONT=$(winpath "$PWD/build/windows/FluidR3_GM.sf2")
status=0
t=$SECONDS
rm -f "$PWD/build/windows/junit.xml"
ctest --preset windows --output-junit "$PWD/build/windows/junit.xml" || status=1
tools/check-skips.py "$PWD/build/windows/junit.xml" || status=1
echo "windows tests: $((SECONDS - t)) s"

# The sound itself: each file played for 2 s, paused for 1.5 s, resumed for 1 s, recorded from the
# null sink's monitor and checked for level, pitch and the silence of the pause. Each file is played
# once; when its check fails, the test says what it met: the player crashed inside Wine, an MCI command
# failed (ours to mend), or MCI said the file was playing while nothing reached the sound server (the
# sound was lost below MCI, in Wine's multimedia library and its PulseAudio driver).
t=$SECONDS
play_and_check() {
  local name=$1 type=$2 frequency=$3 raw=$work/${1%.*}.raw code=0
  start_recording "$raw"
  $wine64 build/windows/tests/windows/mci_play.exe "$type" "$(winpath "$media/$name")" 2000 1500 1000 \
    >"$work/mci_play.out" 2>"$work/mci_play.err" || code=$?
  sleep 0.5
  kill -INT "$recorder"
  wait "$recorder" || true
  tr -d '\r' <"$work/mci_play.out"
  python3 tests/windows/check_tone.py "$raw" 48000 "$frequency" "$name" -9 && [ $code = 0 ] && return 0
  if grep -q "Unhandled" "$work/mci_play.err"; then
    echo "FAIL: $name: Wine crashed the player: $(grep -m1 Unhandled "$work/mci_play.err")" >&2
  elif [ $code != 0 ]; then
    echo "FAIL: $name: an MCI command failed (exit code $code): $(tr -d '\r' <"$work/mci_play.err" | head -3)" >&2
  elif grep -q "^mode playing" "$work/mci_play.out"; then
    echo "FAIL: $name: every MCI command succeeded and MCI said '$(tr -d '\r' <"$work/mci_play.out")', yet the" \
      "recording is not the tone: the sound was lost below MCI, in Wine's sound path" >&2
  else
    echo "FAIL: $name: MCI did not say it was playing: '$(tr -d '\r' <"$work/mci_play.out")'" >&2
  fi
  return 1
}
for file in tone440.wav:waveaudio:440 tone660.mp3:MPEGvideo:660; do
  IFS=: read -r name type frequency <<<"$file"
  play_and_check "$name" "$type" "$frequency" || status=1
done
# The program's own output through Wine's audio engine: a tone played, idle (the stream stops) and
# played again reaches the sink at its pitch and level, with the idle stretch silent.
start_recording "$work/wasapi.raw"
$wine64 build/windows/tests/windows/wasapi_play.exe 440 2000 1500 1000 2>/dev/null | tr -d '\r' ||
  { echo "FAIL: wasapi_play" >&2; status=1; }
sleep 0.5
kill -INT "$recorder"
wait "$recorder" || true
python3 tests/windows/check_tone.py "$work/wasapi.raw" 48000 440 "WASAPI tone" -9 || status=1
echo "windows sound: $((SECONDS - t)) s"
if [ ! -f build/windows/tests/windows/windows_fluidsynth_test.exe ]; then
  echo "NOT RUN: FluidSynth for Windows was not built (tools/build-windows.sh said why)" >&2
fi
tests/windows/exe/run.sh || status=1
# The installer and the portable zip, made and then installed into a fresh prefix and uninstalled.
t=$SECONDS
if tools/package-windows.sh; then
  tests/windows/installer_test.sh || status=1
else
  echo "FAIL: tools/package-windows.sh" >&2
  status=1
fi
echo "windows installer: $((SECONDS - t)) s"
exit $status
