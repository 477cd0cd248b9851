#!/usr/bin/env bash
# CPU use of the open WorldClock window over 60 seconds of ticking.
#
#   bench/world_clock_cpu.sh [BUILD_DIR] [SECONDS]
#
# The program runs on the private Xvfb display of tests/with_services.sh;
# after it has settled, the user and system time it spends in the given
# seconds is read from /proc. Target: under 1 % of one core. Use a Release
# build for figures.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
secs=${2:-60}

"$here/../tests/with_services.sh" bash -c '
    set -eu
    "$1/WorldClock" & pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    sleep 5  # start-up is not part of the figure
    ticks() { awk "{ print \$14 + \$15 }" /proc/$pid/stat; }
    hz=$(getconf CLK_TCK)
    a=$(ticks); sleep "$2"; b=$(ticks)
    awk -v a="$a" -v b="$b" -v hz="$hz" -v s="$2" "BEGIN {
        printf \"WorldClock CPU over %d s: %.2f %% of one core (target < 1 %%)\n\", s, (b - a) / hz / s * 100 }"
' cpu "$build" "$secs"
