#!/bin/sh
# The Debian package on this machine as a user meets it: apt installs it, the program starts from its
# desktop entry's Exec line under a virtual display of its own, shows its window with its caption and
# plays a key (the key's gradient), and a purge leaves nothing of the package behind.
# Usage: package_install_test.sh <package.deb>. Needs root (or sudo without a password); exits 77
# without it or without a peer program.

deb=$(realpath "$1")
package=$(dpkg-deb -f "$deb" Package)
. "$(dirname "$0")/../support/peers.sh"
SUDO=
if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || missing "root (or sudo without a password), to install a package"
    SUDO="sudo -n"
fi
need Xvfb xdotool xprop import convert

work=$(mktemp -d)
own_runtime
pids=
cleanup() {
    dpkg-query -W "$package" >/dev/null 2>&1 && $SUDO apt-get -qq -o DPkg::Lock::Timeout=600 purge -y "$package" >/dev/null 2>&1
    end_peers $pids
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; show_logs; exit 1; }

apt_get() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=600 "$@"; }

# A copy left by a run that was cut short would hide what this install adds.
dpkg-query -W "$package" >/dev/null 2>&1 && apt_get purge -y "$package" >/dev/null
# Every path the package holds, and which of them the machine already had (shared folders such as
# /usr/share/icons/hicolor/48x48/apps stay after a purge; nothing else may).
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|;s|/$||' | grep -v '^$' >"$work/paths"
: >"$work/before"
while read -r path; do [ -e "$path" ] && echo "$path" >>"$work/before"; done <"$work/paths"

apt_get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || fail "apt-get install"
dpkg -L "$package" >"$work/listed"
grep -qx /usr/bin/diannao-gangqin "$work/listed" || fail "dpkg -L does not list the program"
while read -r path; do [ -e "$path" ] || fail "$path is listed but not there"; done <"$work/listed"

desktop=/usr/share/applications/org.diannaogangqin.piano.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ *%[fFuUick]//g')
[ -n "$exec_line" ] || fail "no Exec line in $desktop"

start_xvfb || fail "Xvfb did not start"
pids="$pids $xvfb_pid"

# As a launcher runs it: a shell without the test's offscreen platform; no sound card here.
(cd / && env -u QT_QPA_PLATFORM SDL_AUDIODRIVER=dummy TMPDIR="$work" sh -c "exec $exec_line") >"$work/piano.log" 2>&1 &
pids="$pids $!"
wait_for sh -c 'xdotool search --onlyvisible --name "电脑钢琴" >/dev/null 2>&1' || fail "no window"
window=$(xdotool search --onlyvisible --name "电脑钢琴" | head -n 1)
caption=$(xprop -id "$window" _NET_WM_NAME | sed 's/.*= "\(.*\)"/\1/')
[ "$caption" = 电脑钢琴 ] || fail "caption is '$caption'"
[ "$(readlink -f "/proc/$(xprop -id "$window" _NET_WM_PID | sed 's/.*= //')/exe")" = /usr/bin/diannao-gangqin ] ||
    fail "the window is not the installed program's"
# Docks tell which menu entry a window belongs to by its class.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
xprop -id "$window" WM_CLASS | grep -q "\"$wm_class\"$" || fail "WM_CLASS $(xprop -id "$window" WM_CLASS) is not '$wm_class'"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowfocus --sync "$window"

# The key for Z: its first row inside the border is white when up, (192, 192, 192) while held.
wait_for pixel_is 178 529 "255,255,255" || fail "Z is not white before the press: $(pixel 178 529)"
xdotool keydown z
wait_for pixel_is 178 529 "192,192,192" || fail "Z does not show its gradient: $(pixel 178 529)"
xdotool keyup z
xdotool key Escape
wait_for sh -c '! xdotool search --name "电脑钢琴" >/dev/null 2>&1' || fail "Esc did not close the window"

apt_get purge -y "$package" >>"$work/apt.log" 2>&1 || fail "apt-get purge"
dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii' && fail "still installed"
left=
while read -r path; do
    grep -qx "$path" "$work/before" && continue
    [ -e "$path" ] || [ -L "$path" ] && left="$left $path"
done <"$work/listed"
[ -z "$left" ] || fail "left behind:$left"
echo "ok: installed, started from the menu entry, played, purged clean ($(wc -l <"$work/listed") paths)"
