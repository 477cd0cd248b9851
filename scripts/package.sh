#!/usr/bin/env bash
# Installs what is missing, builds every program for release and makes the
# Debian package build-deb/zorvane_<version>_<arch>.deb.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-deb"
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQRN_TESTS=OFF -DQRN_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
cpack -G DEB >/dev/null
ls "$build"/*.deb
