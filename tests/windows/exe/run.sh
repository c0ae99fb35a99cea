#!/usr/bin/env bash
# The real piano.exe under Xvfb and Wine, driven from here as a user would: its window (caption, size,
# place, background, the 36 keys), a held key's look, Esc ending it with 0, the temp tune in Wine's
# temp folder; with the recording MIDI driver, the bytes that a key and an instrument choice send;
# through MCI, the accompaniment's sound (wav and mp3), its progress bar and the volume slider; at
# 144 DPI, the window, keys and texts at 1.5 times their size and place. Builds nothing:
# tests/windows/run.sh has built piano.exe, the driver and window_texts.exe. Everything it starts (Xvfb,
# its own Wine prefix and wineserver) is private to the run and goes with it.
set -euo pipefail
cd "$(dirname "$0")/../../.."
. tests/windows/wine_window.sh
. tests/windows/recording.sh
root=$PWD
exe=$root/build/windows/piano.exe
driver=$root/build/windows/tests/windows/winepianorec.drv
wine64=/usr/lib/wine/wine64
here=$root/tests/windows/exe

work=$(mktemp -d /tmp/piano-exe-XXXXXX)
[ -z "${PIANO_EXE_DEBUG:-}" ] || echo "work: $work"
xvfb_pid=
piano_pid=
pulse_pid=
cleanup() {
  [ -z "$piano_pid" ] || kill "$piano_pid" 2>/dev/null || true
  WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$pulse_pid" ] || kill "$pulse_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${PIANO_EXE_DEBUG:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

status=0
fail() { echo "FAIL: $*" >&2; status=1; }
pass() { echo "ok   $*"; }

# One self-contained program: it imports only the system's own libraries, and none lies beside it.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
unexpected=$(for dll in $imports; do
  case $dll in avrt.dll|comctl32.dll|comdlg32.dll|gdi32.dll|kernel32.dll|msvcrt.dll|ole32.dll|user32.dll|uxtheme.dll|winmm.dll) ;;
  *) echo "$dll" ;; esac
done)
[ -z "$unexpected" ] && pass "imports only system libraries: $imports" || fail "imports $unexpected"
ls "$(dirname "$exe")"/*.dll >/dev/null 2>&1 && fail "a DLL lies beside piano.exe" || pass "no DLL beside piano.exe ($(stat -c %s "$exe") bytes)"

# A screen of our own, large enough for the window at 1.5 times its size.
screen_w=1600 screen_h=1200
Xvfb -displayfd 5 -screen 0 ${screen_w}x${screen_h}x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

# The recording driver hands the sound side on to Wine's PulseAudio driver, and Wine's multimedia
# library drops a driver whose sound side does not load: a sound server, of our own unless
# tests/windows/run.sh has one running already.
if ! pactl info >/dev/null 2>&1; then
  export XDG_RUNTIME_DIR=$work/run
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
    -L "module-null-sink sink_name=t rate=48000" -L module-native-protocol-unix >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
fi

# A Wine prefix of our own (the window's look must not depend on what ran before), with the recording
# MIDI driver as the only MIDI device and Wine drawing the window frame itself, since no window manager
# runs here: the X window is then the whole 696 x 696 window, frame and caption included.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p
$wine64 wineboot -i >/dev/null 2>&1
cp "$driver" "$WINEPREFIX/drive_c/windows/system32/"
$wine64 reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pianorec /f >/dev/null 2>&1
$wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
# A Chinese Windows links its GUI fonts to a CJK font for the characters they lack; Wine's English
# prefix does not, so the captions would show boxes. The same link here, to the CJK font of the machine.
for face in Tahoma "MS Shell Dlg" "Microsoft Sans Serif"; do
  $wine64 reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
    /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
done
export PIANO_MIDI_RECORD
PIANO_MIDI_RECORD="Z:${work//\//\\}\\midi.txt"
midi=$work/midi.txt

tune=$(ls -d "$WINEPREFIX"/drive_c/users/*/Temp)/苍海一声笑.mid
rm -f "$tune"


# Starts piano.exe and waits for its window to show; its X id goes into $id.
start_piano() {
  local started=$(date +%s%N)
  id=
  $wine64 "$exe" >"$work/piano.log" 2>&1 &
  piano_pid=$!
  # A first start in a fresh prefix on a busy machine takes a while; the wait ends when the window shows.
  while [ $(( ($(date +%s%N) - started) / 1000000000 )) -lt 60 ]; do
    id=$(wine_window 电脑钢琴 || true)
    [ -n "$id" ] && break
    kill -0 "$piano_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$id" ] || { echo "no window" >&2; return 1; }
  echo "$(( ($(date +%s%N) - started) / 1000000 ))" >"$work/shown-ms"
}

# Waits until the screen stops changing (the window has painted), then saves it as $1.
settle_and_shoot() {
  local previous= now=
  for _ in $(seq 40); do
    sleep 0.25
    import -window root -depth 8 "ppm:$1"
    now=$(md5sum <"$1")
    [ "$now" = "$previous" ] && return 0
    previous=$now
  done
}

# Clicks the button at client point $1,$2, and chooses the file $3 in the open-file dialog it opens.
choose_file() {
  local dialog=
  xdotool mousemove $((X + 3 + $1)) $((Y + 22 + $2)) click 1
  for _ in $(seq 100); do
    dialog=$(wine_window 墨弦生的36键MIDI电子琴 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  if [ -z "$dialog" ]; then
    fail "no file dialog for $3"
    return 1
  fi
  sleep 0.5
  xdotool type --delay 20 "Z:${3//\//\\}"
  xdotool key Return
  for _ in $(seq 50); do
    wine_window 墨弦生的36键MIDI电子琴 >/dev/null || break
    sleep 0.1
  done
}

# Ends piano.exe with Esc and checks its exit code.
escape_and_wait() {
  xdotool key Escape
  local code=
  for _ in $(seq 100); do
    kill -0 "$piano_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$piano_pid" 2>/dev/null; then
    fail "Esc did not end the program"
    return
  fi
  code=0
  wait "$piano_pid" || code=$?
  piano_pid=
  [ "$code" = 0 ] && pass "Esc ends the program with exit code 0" || fail "exit code $code after Esc"
}

# Wine's trace of MCI shows the command strings that reach it.
WINEDEBUG=-all,+mci start_piano
pass "window shown after $(cat "$work/shown-ms") ms (first start in a new prefix)"

caption=$(xprop -id "$id" _NET_WM_NAME | sed 's/.*= "\(.*\)"/\1/')
[ "$caption" = "电脑钢琴" ] && pass "caption $caption" || fail "caption '$caption'"
eval "$(xdotool getwindowgeometry --shell "$id")"
[ "$WIDTH x $HEIGHT" = "696 x 696" ] && pass "outer size $WIDTH x $HEIGHT" || fail "outer size $WIDTH x $HEIGHT"
[ "$X,$Y" = "$(( (screen_w - 696) / 2 )),$(( (screen_h - 696) / 2 ))" ] && pass "centred at $X,$Y" || fail "placed at $X,$Y"

# The pointer rests over the window, so that the keyboard's events go to it.
xdotool mousemove $((X + 400)) $((Y + 300))
settle_and_shoot "$work/start.ppm"
if python3 "$here/check_window.py" "$work/start.ppm" "$X" "$Y" start >"$work/start.txt" 2>&1; then
  pass "background and the 36 keys at their places ($(grep -c '^ok' "$work/start.txt") points)"
else
  cat "$work/start.txt"
  fail "window at start"
fi

if cmp -s "$tune" "$root/resources/tune.mid"; then pass "temp tune written to $tune"; else fail "temp tune missing or different"; fi

# A held key shows its gradient, and sends its note once, however long it is held (here past the X
# server's automatic repeat delay of 660 ms), also while the player picks instrument 26 from the list
# box meanwhile: the focus goes to the list and back, and Z stays held. The release sends nothing.
# Row 25 of the list: rows as tall as the GUI font, plus one: 15 pixels with code page 936, whose GUI
# font is the Chinese one.
xdotool keydown z
sleep 1.2
xdotool mousemove $((X + 3 + 60)) $((Y + 22 + 32 + 1 + 25 * 15 + 7)) click 1
sleep 0.5
settle_and_shoot "$work/held.ppm"
if python3 "$here/check_window.py" "$work/held.ppm" "$X" "$Y" held >"$work/held.txt" 2>&1; then
  pass "held key Z shows its gradient across a click on the list: $(grep rows "$work/held.txt")"
else
  cat "$work/held.txt"
  fail "held key"
fi
xdotool keyup z
sleep 0.3

# Scores through the open-file dialog: each picture, typed into the dialog's file name box, shows
# stretched over the whole picture box (504 x 512 at 176,8): a BMP, a JPEG and a GIF, each with its
# left half one colour and its right half another.
pictures=$work/pictures
mkdir -p "$pictures"
convert -size 20x20 xc:'rgb(255,0,0)' xc:'rgb(0,0,255)' +append BMP3:"$pictures/score.bmp"
convert -size 64x64 xc:'rgb(0,160,0)' xc:'rgb(255,255,0)' +append -quality 95 "$pictures/score.jpg"
convert -size 8x8 xc:'rgb(255,0,255)' xc:'rgb(0,255,255)' +append "$pictures/score.gif"

# An animated GIF plays in the box on its timer: both its frames show in turn. (A still picture
# loaded next stops it, so that it does not load the machine while the sound is recorded.)
convert -delay 30 -size 16x16 xc:'rgb(255,0,0)' xc:'rgb(0,0,255)' -loop 0 "$pictures/animation.gif"
choose_file 88 508 "$pictures/animation.gif" && sleep 0.3
seen=" "
for _ in $(seq 30); do
  import -window root -depth 8 "ppm:$work/frame.ppm"
  seen+="$(python3 "$here/check_window.py" "$work/frame.ppm" "$X" "$Y" centre) "
  case $seen in *" 255,0,0 "*" 0,0,255 "*|*" 0,0,255 "*" 255,0,0 "*) break ;; esac
done
case $seen in
  *" 255,0,0 "*" 0,0,255 "*|*" 0,0,255 "*" 255,0,0 "*) pass "animated GIF shows both its frames in turn" ;;
  *) fail "animated GIF: the box showed only$seen" ;;
esac

for file in score.bmp:255,0,0:0,0,255 score.jpg:0,160,0:255,255,0 score.gif:255,0,255:0,255,255; do
  IFS=: read -r name left right <<<"$file"
  choose_file 88 508 "$pictures/$name" || continue
  settle_and_shoot "$work/$name.ppm"
  if python3 "$here/check_window.py" "$work/$name.ppm" "$X" "$Y" picture "$left" "$right" >"$work/$name.txt" 2>&1; then
    pass "score $name shows over the picture box"
  else
    cat "$work/$name.txt"
    fail "score $name"
  fi
done

# The load button shows the name of the file it loaded, or that a file could not be loaded: read from
# the button itself by a program in the same Wine session, by the button's place in the window.
button_caption() {
  WINEDEBUG=-all $wine64 "$root/build/windows/tests/windows/exe/window_texts.exe" | tr -d '\r' | sed -n 's/^8,528 //p'
}
# A loaded file has started once the load button shows its name: on a busy machine that comes a while
# after the dialog has gone, and the pause is timed from there.
until_loaded() {
  for _ in $(seq 20); do
    [ "$(button_caption)" = "$1" ] && return 0
    sleep 0.25
  done
  fail "the load button never showed $1"
}

# An accompaniment through MCI: loading a wav starts it, 〓 pauses and resumes it; what reaches the
# sound server's null sink holds the tone at its level and pitch, with the pause silent.
sox -n -r 44100 -c 2 -b 16 "$work/tone440.wav" synth 3 sine 440 gain -6
start_recording "$work/tone.raw"
choose_file 88 540 "$work/tone440.wav" && until_loaded tone440.wav && sleep 1.5
xdotool mousemove $((X + 3 + 64)) $((Y + 22 + 640)) click 1
sleep 1.5
xdotool click 1
sleep 1
xdotool mousemove $((X + 3 + 104)) $((Y + 22 + 640)) click 1
sleep 0.5
kill -INT "$recorder"
wait "$recorder" || true
# When the recording is not the tone, Wine's trace of MCI tells whether the program's commands failed
# (ours) or MCI played the file while nothing reached the sound server (lost below MCI, in Wine).
said_mci() {
  local said
  said=$(python3 "$here/mci_trace.py" "$work/piano.log")
  case $said in
    "play answered 0; position asked 0 times"*) echo "MCI accepted the play command; the program's progress timer never asked its position ($said)" ;;
    "play answered 0;"*" reached 0 ms") echo "MCI accepted the play command but its position never moved ($said)" ;;
    "play answered 0;"*) echo "MCI played it ($said) and nothing like it reached the sound server: lost below MCI, in Wine's sound path" ;;
    *) echo "the program's command did not play it ($said)" ;;
  esac
}
if python3 "$here/../check_tone.py" "$work/tone.raw" 48000 440 wav; then
  pass "accompaniment: a loaded wav sounds, 〓 pauses and resumes it"
else
  fail "accompaniment sound of the wav: $(said_mci)"
fi
# While it played, the progress timer put the stored title (GBK, decoded through code page 936) into
# the caption; ■ stopped the timer, so the caption stays.
# xprop shows a backslash doubled.
caption() { xprop -id "$id" _NET_WM_NAME | sed 's/.*= "\(.*\)"/\1/; s/\\\\/\\/g'; }
[ "$(caption)" = "电脑钢琴 - 用键盘弹奏" ] && pass "caption while playing: $(caption)" || fail "caption while playing '$(caption)'"
# The load button shows the name of the file it loaded, as read above.
[ "$(button_caption)" = tone440.wav ] && pass "load button shows: $(button_caption)" || fail "load button shows '$(button_caption)'"

# An mp3, through MCI's MPEG device, sounds at its level and pitch too. While it plays, the progress
# timer widens the bar's fill (8 s over 160 pixels: 20 pixels at each tick of about a second): after its
# lowest width, the one that the start sets, a later shot of the bar shows it wider (shots for up to
# 6 s). The tone lasts long enough to outlast the shots, the pause and the resumed second.
sox -n -r 44100 -c 2 -b 16 "$work/tone660.wav" synth 8 sine 660 gain -6
lame --quiet -b 192 "$work/tone660.wav" "$work/tone660.mp3"
start_recording "$work/tone660.raw"
choose_file 88 540 "$work/tone660.mp3"
grew() {
  awk '{ for (i = 1; i <= NF; i++) if (i == 1 || $i < low) { low = $i; grew = 0 } else if ($i > low) grew = 1 }
       END { exit !grew }' <<<"$widths"
}
widths=
loaded=$(date +%s%N)
until grew || [ $(( ($(date +%s%N) - loaded) / 1000000 )) -gt 6000 ]; do
  sleep 0.2
  import -window root -depth 8 "ppm:$work/bar.ppm"
  widths+="$(python3 "$here/check_window.py" "$work/bar.ppm" "$X" "$Y" bar) "
done
xdotool mousemove $((X + 3 + 64)) $((Y + 22 + 640)) click 1
sleep 1.5
xdotool click 1
sleep 1
xdotool mousemove $((X + 3 + 104)) $((Y + 22 + 640)) click 1
sleep 0.5
kill -INT "$recorder"
wait "$recorder" || true
if python3 "$here/../check_tone.py" "$work/tone660.raw" 48000 660 mp3; then
  pass "accompaniment: a loaded mp3 sounds, 〓 pauses and resumes it"
else
  fail "accompaniment sound of the mp3: $(said_mci)"
fi
if grew; then
  pass "the progress bar's fill grows while the mp3 plays: $widths pixels"
else
  fail "the progress bar's fill did not grow: $widths pixels"
fi
# A release on the volume slider at x = 80, half its width, sets the volume to 500 of 1000 on both
# channels: the command strings as MCI received them (Wine's MCI trace).
xdotool mousemove $((X + 3 + 8 + 80)) $((Y + 22 + 584 + 16)) click 1
sleep 0.5
for side in left right; do
  if grep -q "mciSendStringW (L\"setaudio [0-9a-f]* $side volume to 500\"" "$work/piano.log"; then
    pass "a release on the slider at x = 80 sends: setaudio <alias> $side volume to 500"
  else
    fail "no 'setaudio <alias> $side volume to 500' reached MCI"
  fi
done

# A file that MCI cannot open leaves the loading caption, and the load button says what to load.
echo "this is not a sound file" >"$work/not-audio.wav"
choose_file 88 540 "$work/not-audio.wav" && sleep 0.5
want="墨弦生的36键MIDI电子琴正在打开Z:${work//\//\\}\\not-audio.wav"
[ "$(caption)" = "$want" ] && pass "caption after a file MCI cannot open: $(caption)" || fail "caption '$(caption)', expected '$want'"
[ "$(button_caption)" = 伴奏音乐文件 ] && pass "load button after a file MCI cannot open: $(button_caption)" \
  || fail "load button after a file MCI cannot open shows '$(button_caption)'"
# Tab takes the focus from the window to a control: Z then plays nothing there (no instrument's name
# starts with it); Esc still ends the program from the control.
xdotool key Tab
sleep 0.3
xdotool key z
sleep 0.3
escape_and_wait

# The MIDI bytes: device 0 is opened at start, then Z's Note On once (its hold across the list click
# included), the Program Change, no Note Off, and nothing from the Z typed while a control had the focus.
if [ -f "$midi" ]; then
  grep -v '^open$\|^close$' "$midi" >"$work/messages.txt" || true
  printf '90 31 7f\nc0 19\n' >"$work/expected.txt"
  if diff -q "$work/expected.txt" "$work/messages.txt" >/dev/null; then
    pass "MIDI: Z sends 90 31 7F once, list row 25 sends C0 19, nothing else"
  else
    fail "MIDI messages differ:"; diff "$work/expected.txt" "$work/messages.txt" >&2 || true
  fi
else
  fail "the recording MIDI driver recorded nothing"
fi

# Warm: Wine's services and the program's pages are in memory now. A measurement, not a check.
times=()
for _ in 1 2 3; do
  start_piano
  times+=("$(cat "$work/shown-ms")")
  sleep 1
  # Wine's loader becomes the program's own process: its resident memory is the program's.
  rss=$(sed -n 's/^VmRSS:\s*//p' "/proc/$piano_pid/status" 2>/dev/null || true)
  escape_and_wait
done
echo "     window shown after ${times[*]} ms (warm starts); resident memory $rss"

# At 144 DPI (a display at 150 %, as Windows' LogPixels, which Wine reads when it starts): the window
# is 1.5 times as large, its background and keys lie where 1.5 times their places says, and so do the
# texts of the keys, of the notation and of the load buttons, compared with the shot at 96 DPI; a
# release on the slider 120 pixels in is its middle, 80 in form units.
X96=$X Y96=$Y
$wine64 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p
WINEDEBUG=-all,+mci start_piano
eval "$(xdotool getwindowgeometry --shell "$id")"
[ "$WIDTH x $HEIGHT" = "1044 x 1044" ] && pass "at 144 DPI: outer size $WIDTH x $HEIGHT" || fail "at 144 DPI: outer size $WIDTH x $HEIGHT"
[ "$X,$Y" = "$(( (screen_w - 1044) / 2 )),$(( (screen_h - 1044) / 2 ))" ] && pass "at 144 DPI: centred at $X,$Y" \
  || fail "at 144 DPI: placed at $X,$Y"
xdotool mousemove $((X + 600)) $((Y + 450))
settle_and_shoot "$work/start144.ppm"
if python3 "$here/check_window.py" "$work/start144.ppm" "$X" "$Y" start 1.5 >"$work/start144.txt" 2>&1; then
  pass "at 144 DPI: background and the 36 keys at 1.5 times their places ($(grep -c '^ok' "$work/start144.txt") points)"
else
  cat "$work/start144.txt"
  fail "at 144 DPI: window at start"
fi
if python3 "$here/check_window.py" "$work/start144.ppm" "$X" "$Y" texts "$work/start.ppm" "$X96" "$Y96" 1.5 \
    >"$work/texts144.txt" 2>&1; then
  pass "at 144 DPI: the texts at 1.5 times their places ($(grep -c '^ok' "$work/texts144.txt") texts)"
else
  cat "$work/texts144.txt"
  fail "at 144 DPI: texts"
fi
origin=$(sed -n 's/^client area at \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$work/start144.txt")
read -r ox oy <<<"$origin"
xdotool mousemove $((X + ox + 12 + 120)) $((Y + oy + 876 + 24)) click 1
sleep 0.5
grep -q "mciSendStringW (L\"setaudio [0-9a-f]* left volume to 500\"" "$work/piano.log" &&
  pass "at 144 DPI: a release 120 pixels into the slider sends volume 500" ||
  fail "at 144 DPI: no 'setaudio <alias> left volume to 500' after a release 120 pixels into the slider"
escape_and_wait
echo "windows exe: $SECONDS s"

exit $status
