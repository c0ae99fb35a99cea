#!/usr/bin/env bash
# Builds the Debian package into build/ (build/diannao-gangqin_<version>_<arch>.deb) and checks it with
# lintian, which must report no error. Usage: tools/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh default piano piano_dist
rm -f build/diannao-gangqin_*.deb
cpack --config build/default/CPackConfig.cmake -B build >build/cpack.log 2>&1 || { cat build/cpack.log; exit 1; }
deb=$(ls build/diannao-gangqin_*.deb)
lintian --fail-on error "$deb"
echo "$deb"
