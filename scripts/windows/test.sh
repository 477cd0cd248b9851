#!/usr/bin/env bash
# Cross-builds the Windows programs (scripts/windows/build.sh) and runs under
# Wine, on private Xvfb and PulseAudio services: the logic tests, the tests
# of the Windows backends, and each program's start-up (its window opens;
# a screenshot of it goes to build-win/screenshots/), then the installer:
# install, upgrade and uninstall in a fresh prefix. Skipped, with a
# message, only when mingw-w64 or Wine cannot be installed.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
export QRN_WIN_BUILD="${QRN_WIN_BUILD:-$top/build-win}"
if ! "$top/scripts/install-deps.sh" --test --list "$top/scripts/windows/packages.txt"; then
    echo "SKIPPED: the Windows build and its Wine tests (mingw-w64 or Wine could not be installed)"
    exit 0
fi
"$top/scripts/windows/installer.sh" --test || exit 1
exec "$top/tests/with_services.sh" "$top/tests/windows/run_wine.sh" "$QRN_WIN_BUILD"
