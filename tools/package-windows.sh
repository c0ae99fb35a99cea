#!/usr/bin/env bash
# Builds the Windows installer and the portable download into build/windows:
#   diannao-gangqin-setup-<version>.exe   installs into Program Files (tests/windows/installer_test.sh)
#   diannao-gangqin-<version>-portable.zip  the same files in one folder, run from wherever it is unpacked
# Both hold piano.exe, the General MIDI SoundFont beside it (FluidR3 GM from Debian's
# fluid-soundfont-gm) and the licences of what they hold. Usage: tools/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
tools/install-deps.sh
tools/build-windows.sh piano

version=$(sed -n 's/^set(PIANO_VERSION \(.*\))$/\1/p' dist/CMakeLists.txt)
out=build/windows
stage=$out/package/diannao-gangqin-$version
rm -rf "$out/package"
mkdir -p "$stage/licences"
cp "$out/piano.exe" "$stage/"
# The build puts the SoundFont beside the program as a link to Debian's file: the file itself goes in.
soundfont=$out/FluidR3_GM.sf2
[ -f "$soundfont" ] || { echo "no $soundfont beside piano.exe (fluid-soundfont-gm installed?)" >&2; exit 1; }
cp -L "$soundfont" "$stage/"

# The licences: the SoundFont's, the program's own, and those of the libraries linked into piano.exe
# (from the Debian sources it was built from, and from the cross toolchain's packages).
deps=build/windows-deps/src
licence() {
  [ -f "$2" ] || { echo "no licence file $2 for $1" >&2; exit 1; }
  cp "$2" "$stage/licences/$1.txt"
}
licence FluidR3_GM /usr/share/doc/fluid-soundfont-gm/copyright
licence diannao-gangqin dist/debian/copyright
licence libjpeg-turbo "$deps/libjpeg-turbo/debian/copyright"
licence giflib "$deps/giflib/debian/copyright"
licence libpng "$deps/libpng/debian/copyright"
licence zlib /usr/share/doc/libz-mingw-w64/copyright
licence mingw-w64 /usr/share/doc/mingw-w64-x86-64-dev/copyright
licence gcc-runtime /usr/share/doc/gcc-mingw-w64-base/copyright

setup=$out/diannao-gangqin-setup-$version.exe
rm -f "$setup"
makensis -V2 -INPUTCHARSET UTF8 -DSTAGE="$root/$stage" -DOUTFILE="$root/$setup" -DVERSION="$version" \
  -DICON="$root/resources/icon.ico" dist/windows/installer.nsi
zip=$out/diannao-gangqin-$version-portable.zip
rm -f "$zip"
(cd "$out/package" && zip -q -r -9 "$root/$zip" "diannao-gangqin-$version")
echo "$setup ($(stat -c %s "$setup") bytes)"
echo "$zip ($(stat -c %s "$zip") bytes)"
