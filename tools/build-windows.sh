#!/usr/bin/env bash
# Cross-builds the Windows program and its tests with MinGW-w64 into build/windows. Safe to run again.
# Usage: tools/build-windows.sh [targets...]
#
# Installs the Debian packages it needs, then builds the libraries that have no MinGW package
# (libjpeg-turbo, giflib, libpng, GoogleTest, FluidSynth with gcem) from Debian's own sources at pinned
# versions into build/windows-deps (kept and reused while the versions stay the same), then the project
# itself.
#
# FLUIDSYNTH_SOURCE=DIR builds FluidSynth from an unpacked source tree instead of Debian's source package
# (for trying a version that the mirror does not serve yet); the pin then stays unused.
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
# FluidSynth 2.6 needs no GLib (2.4 and older do, and GLib has no MinGW package), so it comes from
# Debian unstable, with gcem, the header-only maths library it computes its tables with at build time.
# Unstable moves on: when its pin fails, raise both to what `apt-cache showsrc fluidsynth gcem` lists.
FLUIDSYNTH_VERSION=2.6.1+dfsg-2
GCEM_VERSION=1.18.0-2

packages=(
  # cross toolchain and build
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 libz-mingw-w64-dev nasm
  cmake ninja-build dpkg-dev googletest
  # tests under Wine: mp3 through GStreamer, sound into a private PulseAudio null sink, files made with
  # sox and lame, a zh_CN locale for Wine's code page 936
  wine wine64 gstreamer1.0-plugins-good pulseaudio pulseaudio-utils sox lame locales
  # the installer and the portable zip (tools/package-windows.sh), with the General MIDI SoundFont
  nsis zip fluid-soundfont-gm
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
# Unstable's sources too, for FluidSynth and gcem; a deb-src entry alone adds no binary package.
unstable_list=/etc/apt/sources.list.d/piano-deb-src-unstable.sources
if [ ! -f "$unstable_list" ]; then
  uri=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
  [ -n "$uri" ] || uri=$(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) .*/\2/p' /etc/apt/sources.list | head -1)
  printf 'Types: deb-src\nURIs: %s\nSuites: unstable\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "${uri:-http://deb.debian.org/debian}" | $SUDO tee "$unstable_list" >/dev/null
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
  local name=$1 version=$2 dir=$3 listed
  rm -rf "$dir"
  if ! (cd "$deps/src" && apt-get source -qq --download-only "$name=$version" >"$deps/src/$name.fetch" 2>&1); then
    listed=$(apt-cache showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | tr '\n' ' ')
    echo "apt-get source $name=$version failed:" >&2
    grep -E '^(E|W):' "$deps/src/$name.fetch" >&2 || true
    echo "The mirror lists $name at: ${listed:-no version}. Raise the pin of $name in tools/build-windows.sh" \
      "to a version the mirror serves (apt-get source --download-only $name=VERSION)." >&2
    return 1
  fi
  local dsc=$deps/src/${name}_${version#*:}.dsc
  dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
}

# Runs one library build ($2...) with its output in a log, shown only when it fails; step_failed says
# whether it did. (Its status is not returned: a function called as a condition runs without -e, and
# so would the step.)
build_step() {
  local name=$1
  shift
  local log=$deps/$name.log
  local start=$SECONDS
  # In a subshell of its own in the background, so that -e holds inside the step: in the condition of
  # an `if` it would not, and a failed command would go unnoticed.
  ("$@") >"$log" 2>&1 &
  step_failed=no
  if ! wait $!; then
    tail -n 40 "$log" >&2
    echo "building $name failed (log: $log)" >&2
    step_failed=yes
    return 0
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

build_gcem() {
  local src=$deps/src/gcem
  unpack_source gcem "$GCEM_VERSION" "$src"
  cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --install "$src/build"
}

# Only the library: no audio or MIDI driver (the program renders into its own output), no file, network
# or shell support, no OpenMP (its threads allocate while a block renders), the C++ threads of its own
# system layer. Paths are UTF-8, opened with the wide calls.
build_fluidsynth() {
  local src=$deps/src/fluidsynth
  if [ -n "${FLUIDSYNTH_SOURCE:-}" ]; then
    rm -rf "$src"
    cp -r "$FLUIDSYNTH_SOURCE" "$src"
  else
    unpack_source fluidsynth "$FLUIDSYNTH_VERSION" "$src"
  fi
  local off=()
  for option in alsa aufile dbus ipv6 jack ladspa libsndfile midishare network oss dsound wasapi waveout winmidi \
      sdl3 pulseaudio pipewire readline openmp native-dls signalsmith systemd portaudio opensles oboe; do
    off+=("-Denable-$option=off")
  done
  cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -Denable-threads=on -Denable-unicode=on "${off[@]}"
  cmake --build "$src/build" --target libfluidsynth
  # The MinGW build names the archive after the library's major version.
  cp "$src"/build/src/libfluidsynth*.a "$prefix/lib/libfluidsynth.a"
  mkdir -p "$prefix/include/fluidsynth"
  cp "$src/build/include/fluidsynth.h" "$prefix/include/"
  cp "$src"/include/fluidsynth/*.h "$src"/build/include/fluidsynth/*.h "$prefix/include/fluidsynth/"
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
fluidsynth_version=${FLUIDSYNTH_SOURCE:+local:$FLUIDSYNTH_SOURCE}
for lib in "jpeg:$JPEG_VERSION" "gif:$GIF_VERSION" "png:$PNG_VERSION" "gtest:$gtest_version" "gcem:$GCEM_VERSION" \
    "fluidsynth:${fluidsynth_version:-$FLUIDSYNTH_VERSION}"; do
  name=${lib%%:*}
  version=${lib#*:}
  stamp=$deps/$name.version
  if [ "$(cat "$stamp" 2>/dev/null)" != "$version" ]; then
    rm -f "$stamp"
    build_step "$name" "build_$name"
    if [ $step_failed = no ]; then
      echo "$version" >"$stamp"
    elif [ "$name" != fluidsynth ] || [ "${PIANO_WINDOWS_SYNTH:-}" = required ]; then
      exit 1
    else
      # Nothing that the program links needs it yet: the build goes on without it, and its test is
      # left out (CMake warns). PIANO_WINDOWS_SYNTH=required makes this fail the build.
      rm -f "$prefix/lib/libfluidsynth.a" "$prefix/include/fluidsynth.h"
      echo "WARNING: FluidSynth for Windows is not built; the build goes on without it" >&2
    fi
  fi
done

cmake --preset windows >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset windows --target "$@"
else
  cmake --build --preset windows
fi
