#!/usr/bin/env bash
# Builds the Windows installer, build-win/<Project>-<version>-setup.exe:
# cross-builds the programs (scripts/windows/build.sh) and packs them, their
# resources and the Start-menu entries of every tool with NSIS
# (packaging/windows/installer.nsi).
#
#   scripts/windows/installer.sh
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build="${QRN_WIN_BUILD:-$top/build-win}"
QRN_WIN_BUILD="$build" "$top/scripts/windows/build.sh" "$@"
cmake --build "$build" --target installer
ls "$build"/*-setup.exe
