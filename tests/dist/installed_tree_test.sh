#!/bin/sh
# What `cmake --install` puts in place passes the desktop's own validators: the desktop entry, the
# AppStream data, the manual page and the icons of the sizes their folders name.
# Usage: installed_tree_test.sh <build dir>. Exits 77 (skipped) when a validator is not installed.
build=$1
. "$(dirname "$0")/../support/peers.sh"
need desktop-file-validate appstreamcli man identify
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

cmake --install "$build" --prefix "$root/usr" >/dev/null || fail "cmake --install"
id=org.diannaogangqin.piano
[ -x "$root/usr/bin/diannao-gangqin" ] || fail "no program usr/bin/diannao-gangqin"

desktop="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
field() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(field Exec)" = diannao-gangqin ] || fail "Exec is '$(field Exec)'"
[ "$(field Icon)" = "$id" ] || fail "Icon is '$(field Icon)'"
[ "$(field 'Name\[zh_CN\]')" = 电脑钢琴 ] || fail "Chinese name is '$(field 'Name\[zh_CN\]')'"
[ "$(field Terminal)" = false ] || fail "Terminal is '$(field Terminal)'"

appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"

warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/diannao-gangqin.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page warnings: $warnings"

for size in 48 64 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "icon $icon"
done
[ $status -eq 0 ] && echo ok
exit $status
