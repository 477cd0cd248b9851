#!/usr/bin/env bash
# CPU use of the open prayer page while its countdown ticks, in percent of
# one core, over 60 seconds (target: under 0.5).
#
#   bench/prayer_page_cpu.sh [BUILD_DIR] [SECONDS]
#
# The program runs on a private Xvfb display (tests/with_services.sh); the
# measurement starts 5 seconds after the start, once the window stands, and
# reads the process's own user and system time from /proc. After Isha each
# tick also computes the day afresh: run it with a TZ where that holds
# (for example TZ=Pacific/Kiritimati in the morning UTC) to see that path.
# Use a Release
# build for figures:
#   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQRN_TESTS=OFF -DQRN_BENCH=OFF
#   cmake --build build-release -j2 --target PrayerTimes
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-60}

"$here/../tests/with_services.sh" bash -c '
    set -eu
    "$1/PrayerTimes" &
    pid=$!
    trap "kill $pid 2>/dev/null" EXIT
    sleep 5
    ticks() { awk "{ print \$14 + \$15 }" "/proc/$pid/stat"; }
    hz=$(getconf CLK_TCK)
    a=$(ticks); t0=$(date +%s.%N)
    sleep "$2"
    b=$(ticks); t1=$(date +%s.%N)
    awk -v a="$a" -v b="$b" -v hz="$hz" -v t0="$t0" -v t1="$t1" "BEGIN {
        cpu = (b - a) / hz; wall = t1 - t0
        printf \"prayer page: %.2f s of CPU in %.1f s, %.3f %% of one core (target < 0.5)\\n\", cpu, wall, 100 * cpu / wall
    }"
' prayer "$build" "$seconds"
