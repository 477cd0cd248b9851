#!/usr/bin/env bash
# Runs the Windows build's tests under Wine on the display and sound server
# of tests/with_services.sh: the two test programs, then every program of
# the build until its main window opens, with a screenshot of each.
#
#   tests/windows/run_wine.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Every Wine process of this prefix ends with this script, however it ends
# (a failed test, a time limit, the run stopped half-way).
trap 'wineserver -k 2>/dev/null' EXIT
if [ ! -f "$WINEPREFIX/.ready" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.ready"
fi
# Windows always has Tahoma, which the programs fall back on where Segoe UI
# is missing; Wine keeps its copy outside the Fonts folder, where neither
# Tk's font list nor the image font search sees it.
for f in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
    [ -f "$f" ] && cp -n "$f" "$WINEPREFIX/drive_c/windows/Fonts/"
done
passed=0
failed=0
declare -A filter
result() {
    if [ "$1" -eq 0 ]; then passed=$((passed + 1)); echo "PASS $2"; else failed=$((failed + 1)); echo "FAIL $2"; fi
}

# Left out under Wine: the reader's check of the real engine's voice names
# is about espeak-ng's voices (Wine's SAPI has one voice of its own).
filter[test_win_logic]="-TextToSpeechLogic.OnlyArabicVoicesOfTheRealEnginePass"
filter[test_win_backends]="*"
for t in test_win_logic test_win_backends; do
    exe="$build/tests/$t.exe"
    [ -f "$exe" ] || continue
    (cd "$build/tests" && timeout 600 wine "$exe" --gtest_brief=1 --gtest_filter="${filter[$t]}")
    result $? "$t (Wine)"
done

# A program has started when Wine shows a top-level window of its at least
# the minimum size (780x540) of the tool window.
window_of() {
    xwininfo -root -tree 2>/dev/null | grep -i "\"$1.exe\"" |
        grep -oE ' [0-9]+x[0-9]+\+' | tr -d ' +' |
        awk -Fx '$1 >= 780 && $2 >= 540 { found = 1 } END { exit !found }'
}
mkdir -p "$build/screenshots"
for exe in "$build"/*.exe; do
    prog=$(basename "$exe" .exe)
    (cd "$build" && exec wine "$exe") >"$build/screenshots/$prog.log" 2>&1 &
    pid=$!
    ok=1
    for _ in $(seq 120); do
        if window_of "$prog"; then ok=0; break; fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    if [ $ok -eq 0 ]; then
        sleep 2  # let it draw
        ffmpeg -loglevel error -y -f x11grab -i "$DISPLAY" -frames:v 1 "$build/screenshots/$prog.png" ||
            echo "no screenshot of $prog"
    fi
    wineserver -k
    wait "$pid" 2>/dev/null
    result $ok "$prog starts under Wine"
done
echo "Windows build under Wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
