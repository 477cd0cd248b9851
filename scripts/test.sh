#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers, and runs every test
# against private Xvfb, PulseAudio and D-Bus services. Before that, the
# Windows build is cross-compiled and its tests run under Wine
# (scripts/windows/test.sh; QRN_SKIP_WINDOWS=1 leaves it out).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="${QRN_TEST_BUILD:-$top/build-test}"
"$top/scripts/install-deps.sh" --test
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQRN_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
windows=0
if [ "${QRN_SKIP_WINDOWS:-}" != 1 ]; then
    "$top/scripts/windows/test.sh" || windows=$?
fi
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
linux=0
"$top/tests/with_services.sh" ctest -j"$(nproc)" --output-on-failure "$@" || linux=$?
[ "$windows" -eq 0 ] || echo "The Windows build or its tests under Wine failed (see above)." >&2
[ "$linux" -eq 0 ] && [ "$windows" -eq 0 ]
