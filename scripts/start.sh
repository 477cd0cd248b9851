#!/usr/bin/env bash
# Installs what is missing, builds, and starts TextToSpeech.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRN_TESTS=OFF -DQRN_BENCH=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target TextToSpeech
exec "$top/build/TextToSpeech" "$@"
