#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers, and runs every test
# against private Xvfb, PulseAudio and D-Bus services.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="${QRN_TEST_BUILD:-$top/build-test}"
"$top/scripts/install-deps.sh" --test
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQRN_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
"$top/tests/with_services.sh" ctest -j"$(nproc)" --output-on-failure "$@"
