#!/usr/bin/env bash
# Runs the Windows build's tests under Wine on the display and sound server
# of tests/with_services.sh: the two test programs, then every program of
# the build until its main window opens, with a screenshot of each (the
# reader's read back: its first line ends at the left), then the installer
# (tests/windows/installer_wine.sh).
#
#   tests/windows/run_wine.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/windows/wine_lib.sh
. "$here/wine_lib.sh"
wine_prefix "$build/wineprefix"
# Every Wine process of this prefix ends with this script, however it ends
# (a failed test, a time limit, the run stopped half-way).
trap 'wineserver -k 2>/dev/null' EXIT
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

mkdir -p "$build/screenshots"
for exe in "$build"/*.exe; do
    case "$exe" in *-setup.exe) continue ;; esac
    prog=$(basename "$exe" .exe)
    program_opens "$exe" "$build/screenshots/$prog.log" "$build/screenshots/$prog.png"
    result $? "$prog starts under Wine"
done

# Tk on Windows lays out each run of text left to right: the reader's box
# shows its first line pre-reordered, so the line's full stop is leftmost.
shot="$build/screenshots/TextToSpeech.png"
if [ -f "$shot" ]; then
    "$here/stop_at_left.py" "$shot"
    result $? "the reader's first line ends at the left under Wine"
fi

# The installer: install, upgrade, uninstall in a prefix of its own.
"$here/installer_wine.sh" "$build"
result $? "the installer under Wine"
echo "Windows build under Wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
