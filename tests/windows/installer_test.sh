#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix of its own, as a user meets it: a silent install
# (/S) puts the program, the SoundFont beside it and the licences into Program Files, with a Start-menu
# shortcut to the program and its icon and an entry in the list of installed programs (name, icon,
# version, publisher, size, uninstaller); the installed program starts and ends with Esc; the silent
# uninstall named in that entry removes every file it installed and the entry, and leaves a file that it
# did not install. The portable zip holds the same program, SoundFont and licences.
# Builds nothing: tools/package-windows.sh has made the installer and the zip.
# Usage: tests/windows/installer_test.sh   (a sound server may run already, as in tests/windows/run.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/windows/wine_window.sh
root=$PWD
wine64=/usr/lib/wine/wine64
version=$(sed -n 's/^set(PIANO_VERSION \(.*\))$/\1/p' dist/CMakeLists.txt)
setup=$root/build/windows/diannao-gangqin-setup-$version.exe
zip=$root/build/windows/diannao-gangqin-$version-portable.zip

work=$(mktemp -d /tmp/piano-setup-XXXXXX)
xvfb_pid=
piano_pid=
cleanup() {
  [ -z "$piano_pid" ] || kill "$piano_pid" 2>/dev/null || true
  WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
pass() { echo "ok   $*"; }
# Waits for every Wine process of the prefix to end, at most two minutes: a program that hangs ends
# this test with a failure, never the whole run.
wineserver_wait() {
  timeout 120 wineserver -w || { fail "Wine processes still running after 2 minutes: ended"; wineserver -k 2>/dev/null || true; }
}

[ -f "$setup" ] || { fail "no $setup (tools/package-windows.sh makes it)"; exit 1; }
echo "     installer $(stat -c %s "$setup") bytes, portable zip $(stat -c %s "$zip") bytes"

Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# No persistent server here: `wineserver -w` then waits until every Wine process of the prefix has ended.
$wine64 wineboot -i >/dev/null 2>&1
wineserver_wait
drive=$WINEPREFIX/drive_c
# Every file of the prefix's drive before the install, to compare with what the uninstall leaves.
(cd "$drive" && find . -type f | sort) >"$work/before.txt"

timeout 300 $wine64 "$setup" /S && pass "silent install ended with exit code 0" || fail "silent install: exit code $?"
wineserver_wait
dir="$drive/Program Files/DianNaoGangQin"
for file in piano.exe FluidR3_GM.sf2 uninstall.exe licences/FluidR3_GM.txt licences/diannao-gangqin.txt; do
  [ -f "$dir/$file" ] && pass "installed C:\\Program Files\\DianNaoGangQin\\${file//\//\\}" || fail "not installed: $file"
done
cmp -s "$dir/FluidR3_GM.sf2" /usr/share/sounds/sf2/FluidR3_GM.sf2 && pass "the SoundFont beside the program is FluidR3 GM" \
  || fail "the SoundFont beside the program differs from FluidR3 GM"
(cd "$drive" && find . -type f | sort) >"$work/installed.txt"
comm -13 "$work/before.txt" "$work/installed.txt" >"$work/added.txt"

# The shortcut in the Start menu of all users: the installed program, with the program's icon.
link="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/电脑钢琴.lnk"
if [ -f "$link" ]; then
  python3 - "$link" <<'PY' && pass "Start-menu shortcut 电脑钢琴 runs and shows piano.exe" || fail "Start-menu shortcut's target or icon"
import sys
data = open(sys.argv[1], "rb").read()
target = "C:\\Program Files\\DianNaoGangQin\\piano.exe"
# The target in the link's ANSI path or its Unicode strings, and the icon's place among the strings.
found = data.count(target.encode("ascii")) + data.count(target.encode("utf-16-le"))
print(f"     shortcut names {target} {found} times")
sys.exit(0 if found >= 2 else 1)
PY
else
  fail "no Start-menu shortcut 电脑钢琴.lnk"
fi

# The entry in the list of installed programs, read from the registry's file (the server has ended and
# written it), where Wine keeps text as UTF-16 code points: no console code page in between.
entry() {
  python3 - "$WINEPREFIX/system.reg" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="ascii", errors="replace").read()
section = re.search(r"^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\DianNaoGangQin\][^\n]*\n(.*?)(?:\n\n|\Z)",
                    text, re.S | re.M)
for line in section.group(1).splitlines() if section else []:
    m = re.match(r'"([^"]+)"=(?:"(.*)"|dword:([0-9a-f]+))$', line)
    if not m:
        continue
    if m.group(3):
        value = str(int(m.group(3), 16))
    else:
        value = re.sub(r"\\x([0-9a-fA-F]{4})", lambda x: chr(int(x.group(1), 16)), m.group(2))
        value = value.replace('\\"', '"').replace("\\\\", "\\")
    print(f"{m.group(1)}={value}")
PY
}
entry >"$work/entry.txt"
value() { sed -n "s/^$1=//p" "$work/entry.txt"; }
[ "$(value DisplayName)" = "电脑钢琴" ] && pass "uninstall entry: name $(value DisplayName)" || fail "uninstall entry name '$(value DisplayName)'"
[ "$(value DisplayVersion)" = "$version" ] && pass "uninstall entry: version $version" || fail "uninstall entry version '$(value DisplayVersion)'"
[ -n "$(value Publisher)" ] && pass "uninstall entry: publisher $(value Publisher)" || fail "uninstall entry has no publisher"
[ "$(value DisplayIcon)" = 'C:\Program Files\DianNaoGangQin\piano.exe,0' ] && pass "uninstall entry: icon $(value DisplayIcon)" \
  || fail "uninstall entry icon '$(value DisplayIcon)'"
size_kb=$(( $(value EstimatedSize) ))
files_kb=$(( $(du -sk --apparent-size "$dir" | cut -f1) ))
[ "$size_kb" -ge $((files_kb * 9 / 10)) ] && [ "$size_kb" -le $((files_kb * 11 / 10)) ] &&
  pass "uninstall entry: size $size_kb KB (the files: $files_kb KB)" || fail "uninstall entry size $size_kb KB, the files $files_kb KB"
quiet=$(value QuietUninstallString)
[ "$(value UninstallString)" = '"C:\Program Files\DianNaoGangQin\uninstall.exe"' ] && [ -n "$quiet" ] &&
  pass "uninstall entry: uninstaller $(value UninstallString), silently $quiet" || fail "uninstall entry's uninstaller"

# The installed program starts, shows its window and ends with Esc.
$wine64 "C:\\Program Files\\DianNaoGangQin\\piano.exe" >"$work/piano.log" 2>&1 &
piano_pid=$!
# The first start in a fresh prefix sets Wine up for the program's fonts and windows: on a busy machine
# that takes a while, so the wait is long; it ends as soon as the window shows.
id=
started=$SECONDS
while [ $((SECONDS - started)) -lt 60 ]; do
  id=$(wine_window 电脑钢琴 || true)
  [ -n "$id" ] && break
  kill -0 "$piano_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -n "$id" ]; then
  pass "the installed program shows its window after $((SECONDS - started)) s"
  xdotool mousemove 512 384
  sleep 0.5
  xdotool key Escape
  code=
  for _ in $(seq 100); do kill -0 "$piano_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$piano_pid" 2>/dev/null; then fail "Esc did not end the installed program"; else
    code=0; wait "$piano_pid" || code=$?
    [ "$code" = 0 ] && pass "the installed program ends with Esc, exit code 0" || fail "the installed program ended with $code"
  fi
else
  kill -0 "$piano_pid" 2>/dev/null && state="still running" || state="ended"
  # What was on the screen instead: a message box of the program's or Wine's says why.
  echo "     windows on the screen: $(xdotool search --name '' getwindowname %@ 2>/dev/null | sort -u | tr '\n' '|')" >&2
  fail "the installed program shows no window within $((SECONDS - started)) s ($state); it printed: $(tr -d '\r' <"$work/piano.log" | tail -5)"
fi
# Whatever became of it, nothing of this run may keep the prefix's server up, or the waits below
# would wait for it.
WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
piano_pid=
wineserver_wait

# A file of the user's own in the program's folder, which the uninstall must leave.
echo "my notes" >"$dir/my notes.txt"
# As the system's list of programs runs it. The uninstaller goes on in a copy of itself and the first
# process ends at once, so everything is waited for.
eval "set -- $(echo "$quiet" | sed 's/\\/\\\\/g')"
timeout 300 $wine64 "$@" && pass "silent uninstall started" || fail "silent uninstall: exit code $?"
wineserver_wait
left=$(comm -12 "$work/added.txt" <(cd "$drive" && find . -type f | sort))
# What the program itself wrote while it ran is its own: the tune in the temporary folder.
left=$(grep -v '/Temp/苍海一声笑.mid$' <<<"$left" || true)
[ -z "$left" ] && pass "the uninstall removed every file it installed ($(wc -l <"$work/added.txt") files)" \
  || fail "left after the uninstall: $left"
[ -f "$dir/my notes.txt" ] && pass "the uninstall left the user's own file and its folder" || fail "the uninstall removed a file it did not install"
[ ! -e "$link" ] && pass "the shortcut is gone" || fail "the shortcut is left"
[ -z "$(entry)" ] && pass "the uninstall entry is gone" || fail "the uninstall entry is left"
rm -f "$dir/my notes.txt"
rmdir "$dir" 2>/dev/null && pass "nothing else was left in the program's folder" || fail "the program's folder still holds: $(ls -A "$dir")"

# The portable zip: the same program, the SoundFont beside it, the licences.
listing=$(unzip -Z1 "$zip")
for file in piano.exe FluidR3_GM.sf2 licences/FluidR3_GM.txt licences/diannao-gangqin.txt; do
  grep -qx "diannao-gangqin-$version/$file" <<<"$listing" && pass "portable zip holds $file" || fail "portable zip lacks $file"
done
exit $status
