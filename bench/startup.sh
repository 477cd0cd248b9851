#!/usr/bin/env bash
# Start-up time and memory of every tool program, each against wish showing
# one label.
#
#   bench/startup.sh [BUILD_DIR] [RUNS] [PROGRAM...]
#
# All programs run on the same private Xvfb display (tests/with_services.sh,
# which also gives the speech page its PulseAudio) and are measured the same
# way by startup_probe: from spawning the process to the last window inside
# the main window being mapped (the window standing with its page), then
# peak resident memory (VmHWM), then a close request. The runs of each
# program alternate with runs of wish, so a busy machine weighs on both
# alike, and each program is set against the wish runs made beside it.
# Targets: each program's median at most 1.5 times wish's; its peak memory
# at most 40 MB. Both run as a regular user, as people run them: run as
# root, the script runs them as nobody with a home of its own (Xlib keeps
# no compose-table cache for root, and every program keeps one). Use a
# Release build for figures:
#   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQRN_TESTS=OFF
#   cmake --build build-release -j2
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-15}
shift $(($# < 2 ? $# : 2))
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
    programs=(TextToSpeech ZakatCalc PrayerTimes ClipboardHistory WorldClock BreakReminder
        ReelsConverter VideoCompress AudioExtract)
fi
wish_script=$(mktemp /tmp/qrn-wish.XXXXXX)
as_user=""
if [ "$(id -u)" = 0 ]; then
    bench_home=$(mktemp -d /tmp/qrn-bench-home.XXXXXX)
    chown nobody "$bench_home"
    chmod o+r "$wish_script"
    as_user="runuser -m -u nobody -- env HOME=$bench_home XDG_CACHE_HOME= XDG_CONFIG_HOME="
fi
trap 'rm -rf "$wish_script" ${bench_home:+"$bench_home"}' EXIT
cat >"$wish_script" <<'TCL'
wm title . "wish-baseline"
label .l -text "قارئ النصوص بالصوت"
pack .l
TCL

# A program's main window is found by its window class, its product name.
"$here/../tests/with_services.sh" bash -c '
    set -euo pipefail
    build=$1; runs=$2; wish_script=$3
    # The probe, run as the regular user when the script was started as root.
    read -r -a probe <<<"$4 $1/bench/startup_probe"
    shift 4
    for prog in "$@"; do
        # One untimed start of each fills the file cache.
        "${probe[@]}" 1 wish-baseline /usr/bin/wish "$wish_script" >/dev/null
        "${probe[@]}" 1 "$prog" "$build/$prog" >/dev/null
        for i in $(seq "$runs"); do
            "${probe[@]}" 1 wish-baseline /usr/bin/wish "$wish_script" | sed -n "s/^run 1 /$prog wish /p"
            "${probe[@]}" 1 "$prog" "$build/$prog" | sed -n "s/^run 1 /$prog tool /p"
        done
    done
' startup "$build" "$runs" "$wish_script" "$as_user" "${programs[@]}" | awk '
    { print; key = $1 " " $2; page[key] = page[key] " " $6; hwm[key] = hwm[key] " " $8
      if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    function median(list,   a, k, i, j, t) {
        k = split(list, a, " ")
        for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
        return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    END {
        printf "\n%-18s %8s %8s %6s %8s\n", "program", "wish ms", "prog ms", "ratio", "peak MB"
        for (i = 1; i <= n; i++) {
            p = order[i]; w = median(page[p " wish"]); t = median(page[p " tool"])
            mb = median(hwm[p " tool"]) / 1024
            mark = (t / w > 1.5 || mb > 40) ? "  over target" : ""
            printf "%-18s %8.0f %8.0f %6.2f %8.1f%s\n", p, w, t, t / w, mb, mark
        }
        print "targets: ratio <= 1.5, peak memory <= 40 MB (medians of the runs above)"
    }'
