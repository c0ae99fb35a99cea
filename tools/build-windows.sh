#!/usr/bin/env bash
# Cross-builds the Windows program and its tests with MinGW-w64 into build/windows. Safe to run again.
# Usage: tools/build-windows.sh [targets...]
#
# Installs the Debian packages it needs, then builds the libraries that have no MinGW package
# (libjpeg-turbo, giflib, libpng, GoogleTest) from Debian's own sources at pinned versions into
# build/windows-deps (kept and reused while the versions stay the same), then the project itself.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# Source versions: those of Debian 12, security updates included. Newer security sources replace old
# ones on the mirror (a libpng pin once answered 404), so raise a pin when its download fails.
JPEG_VERSION=1:2.1.5-2
GIF_VERSION=5.2.1-2.5+deb12u1
PNG_VERSION=1.6.39-2+deb12u5

packages=(
  # cross toolchain and build
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 libz-mingw-w64-dev nasm
  cmake ninja-build dpkg-dev googletest
  # tests under Wine: mp3 through GStreamer, sound into a private PulseAudio null sink, files made with
  # sox and lame, a zh_CN locale for Wine's code page 936
  wine wine64 gstreamer1.0-plugins-good pulseaudio pulseaudio-utils sox lame locales
)
need=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done

# Debian's source packages need a deb-src entry for the mirror that the system already uses.
src_list=/etc/apt/sources.list.d/piano-deb-src.sources
updated=no
if ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src_list" >/dev/null
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/piano-deb-src.list >/dev/null
  fi
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  updated=yes
fi
if [ ${#need[@]} -gt 0 ]; then
  [ $updated = yes ] || $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${need[@]}"
fi

deps=$root/build/windows-deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
mkdir -p "$deps/src" "$prefix/include" "$prefix/lib"

# Fetches and unpacks Debian's source package $1 at version $2 (Debian's patches applied) into $3.
unpack_source() {
  local name=$1 version=$2 dir=$3
  rm -rf "$dir"
  (cd "$deps/src" && apt-get source -qq --download-only "$name=$version" >/dev/null 2>&1) \
    || { echo "apt-get source $name=$version failed" >&2; return 1; }
  local dsc=$deps/src/${name}_${version#*:}.dsc
  dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
}

# Runs one library build ($2...) with its output in a log, shown only when it fails.
build_step() {
  local name=$1
  shift
  local log=$deps/$name.log
  local start=$SECONDS
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "building $name failed (log: $log)" >&2
    exit 1
  fi
  echo "$name: built in $((SECONDS - start)) s"
}

build_jpeg() {
  local src=$deps/src/libjpeg-turbo
  unpack_source libjpeg-turbo "$JPEG_VERSION" "$src"
  cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF
  cmake --build "$src/build" --target jpeg-static
  cp "$src/build/libjpeg.a" "$prefix/lib/"
  cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$src/build/jconfig.h" "$prefix/include/"
}

build_gif() {
  local src=$deps/src/giflib
  unpack_source giflib "$GIF_VERSION" "$src"
  make -C "$src" CC="$triple-gcc-posix" AR="$triple-ar" CFLAGS="-std=gnu99 -Wall -O2" libgif.a
  cp "$src/libgif.a" "$prefix/lib/"
  cp "$src/gif_lib.h" "$prefix/include/"
}

build_png() {
  local src=$deps/src/libpng
  unpack_source libpng1.6 "$PNG_VERSION" "$src"
  cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
  cmake --build "$src/build" --target png_static
  cp "$src/build/libpng16.a" "$prefix/lib/libpng.a"
  cp "$src/png.h" "$src/pngconf.h" "$src/build/pnglibconf.h" "$prefix/include/"
}

build_gtest() {
  local build=$deps/src/googletest-build
  rm -rf "$build"
  cmake -S /usr/src/googletest -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON
  cmake --build "$build"
  cmake --install "$build"
}

gtest_version=$(dpkg-query -W -f='${Version}' googletest)
for lib in "jpeg:$JPEG_VERSION" "gif:$GIF_VERSION" "png:$PNG_VERSION" "gtest:$gtest_version"; do
  name=${lib%%:*}
  version=${lib#*:}
  stamp=$deps/$name.version
  if [ "$(cat "$stamp" 2>/dev/null)" != "$version" ]; then
    build_step "$name" "build_$name"
    echo "$version" >"$stamp"
  fi
done

cmake --preset windows >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset windows --target "$@"
else
  cmake --build --preset windows
fi
