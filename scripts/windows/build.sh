#!/usr/bin/env bash
# Cross-builds every tool program as a Windows x86_64 executable (and the
# Windows test programs) into build-win/, on a Debian machine: installs the
# mingw-w64 tool chain, builds the libraries once into ~/.cache/qrn-win,
# then the programs. Each .exe in build-win/ runs with the resources folder
# beside it.
#
#   scripts/windows/build.sh [--test]     (--test: also what the Wine run needs)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build="${QRN_WIN_BUILD:-$top/build-win}"
"$top/scripts/install-deps.sh" ${1:+"$1"} --list "$top/scripts/windows/packages.txt"
deps=$("$top/scripts/windows/build-deps.sh")
# shellcheck disable=SC2086
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQRN_BENCH=OFF $deps >/dev/null
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2
cmake --build "$build" -j"$jobs"
