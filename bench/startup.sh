#!/usr/bin/env bash
# Start-up time and memory of TextToSpeech, against wish showing one label.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]
#
# Both programs run on the same private Xvfb display (tests/with_services.sh,
# which also gives the speech page its PulseAudio) and are measured the same
# way by startup_probe: from spawning the process to the last window inside
# the titled main window being mapped (the window standing with its page),
# then peak resident memory (VmHWM), then a close request. Runs of the two
# alternate, so a busy machine weighs on both alike.
# Targets: TextToSpeech's median at most 1.5 times wish's; its peak memory
# at most 40 MB. Use a Release build for figures:
#   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQRN_TESTS=OFF
#   cmake --build build-release -j2 --target TextToSpeech startup_probe
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-15}
wish_script=$(mktemp /tmp/qrn-wish.XXXXXX)
trap 'rm -f "$wish_script"' EXIT
cat >"$wish_script" <<'TCL'
wm title . "wish-baseline"
label .l -text "قارئ النصوص بالصوت"
pack .l
TCL

"$here/../tests/with_services.sh" bash -c '
    set -eu
    probe=$1/bench/startup_probe; tts=$1/TextToSpeech; runs=$2; wish_script=$3
    title="قارئ النصوص بالصوت — زورفان"
    # One untimed start of each fills the file cache.
    "$probe" 1 wish-baseline /usr/bin/wish "$wish_script" >/dev/null
    "$probe" 1 "$title" "$tts" >/dev/null
    for i in $(seq "$runs"); do
        "$probe" 1 wish-baseline /usr/bin/wish "$wish_script" | sed -n "s/^run 1 /wish /p"
        "$probe" 1 "$title" "$tts" | sed -n "s/^run 1 /tts /p"
    done
' startup "$build" "$runs" "$wish_script" | awk '
    { print; page[$1] = page[$1] " " $5; hwm[$1] = hwm[$1] " " $7 }
    function median(list,   a, n, i, j, t) {
        n = split(list, a, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
        w = median(page["wish"]); t = median(page["tts"])
        printf "median start-up: wish %.0f ms, TextToSpeech %.0f ms, ratio %.2f (target <= 1.5)\n", w, t, t / w
        printf "median peak resident memory: wish %.1f MB, TextToSpeech %.1f MB (target <= 40)\n",
            median(hwm["wish"]) / 1024, median(hwm["tts"]) / 1024
    }'
