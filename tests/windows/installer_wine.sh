#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix of its own, on the
# display of tests/with_services.sh:
# - an older version of the same installer goes in silently; the user then
#   has a data file, a sign-in entry of a background copy (and one of another
#   program), a window and a background copy running;
# - the build's installer upgrades it silently in place: the running copies
#   end, the programs and resources are replaced, the data and the sign-in
#   entry stay;
# - every program, the resources, the Start-menu and desktop shortcuts and
#   the Uninstall key are in place, and every installed program opens its
#   window;
# - the silent uninstall, with a background copy running, leaves no program
#   file, shortcut, Uninstall key or sign-in entry of ours, and keeps the
#   user's data folder;
# - the installer's first page, read by OCR, is Arabic laid out right to left.
#
#   tests/windows/installer_wine.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=tests/windows/wine_lib.sh
. "$here/wine_lib.sh"

failed=0
check() {
    local what=$1
    shift
    if "$@"; then echo "  ok   $what"; else echo "  FAIL $what"; failed=1; fi
}
fatal() {
    echo "  FAIL $1"
    wineserver -k 2>/dev/null
    exit 1
}

shopt -s nullglob
setups=("$build"/*-setup.exe)
[ ${#setups[@]} -eq 1 ] || fatal "one installer in $build (scripts/windows/installer.sh), found ${#setups[@]}"
setup=${setups[0]}
setup_name=$(basename "$setup" .exe)
version=${setup_name%-setup}
version=${version##*-}
product=${setup_name%%-*}
config="$build/installer/config.nsh"
table="$build/installer/start_menu.nsh"

# The tools as the installer's table (written from the tool classes) names
# them: product id, shortcut name, comment.
unescape() {
    local s=${1//\$\\\"/\"}
    echo "${s//\$\$/\$}"
}
define_of() { sed -n "s/^!define $1 \"\\(.*\\)\"\$/\\1/p" "$table"; }
ids=() names=() comments=()
re='^ *!insertmacro \$\{MACRO\} "([^"]*)" "([^"]*)" "(.*)" "[^"]*"$'
while IFS= read -r line; do
    [[ $line =~ $re ]] || continue
    ids+=("${BASH_REMATCH[1]}")
    names+=("$(unescape "${BASH_REMATCH[2]}")")
    comments+=("$(unescape "${BASH_REMATCH[3]}")")
done <"$table"
folder=$(unescape "$(define_of QRN_MENU_FOLDER)")
data_folder=$(unescape "$(define_of QRN_DATA_FOLDER)")
reader_name=$(unescape "$(define_of QRN_READER_NAME)")
programs=("$build"/*.exe)
[ ${#ids[@]} -gt 0 ] && [ ${#ids[@]} -eq $((${#programs[@]} - 1)) ] ||
    fatal "the installer's table lists every program of the build (${#ids[@]} of $((${#programs[@]} - 1)))"

work="$build/installer-test"
rm -rf "$work"
mkdir -p "$work"
# The older version: the same installer with a lower version, uncompressed
# (quick to build).
makensis -V1 -INPUTCHARSET UTF8 -DQRN_FAST -DQRN_VERSION=0.9.0 -DQRN_OUTFILE="$work/old-setup.exe" \
    -DQRN_CONFIG="$config" "$top/packaging/windows/installer.nsi" || fatal "the older installer builds"

wine_prefix "$work/prefix"
win_env() { wine cmd /c "echo %$1%" 2>/dev/null | tr -d '\r'; }
unix_of() { winepath -u "$1" 2>/dev/null; }
local_app=$(win_env LOCALAPPDATA)
inst_win="$local_app\\Programs\\$product"
inst=$(unix_of "$inst_win")
appdata=$(unix_of "$(win_env APPDATA)")
profile=$(unix_of "$(win_env USERPROFILE)")
menu="$appdata/Microsoft/Windows/Start Menu/Programs/$folder"
desktop="$profile/Desktop/$reader_name.lnk"
data="$appdata/$data_folder/data/installer-probe.json"
uninst_key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
run_key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"

reg_value() {  # KEY NAME: the value's data (ASCII values only)
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
running() { pgrep -f "$1" >/dev/null; }
gone() {  # PATTERN: no such process within 10 s
    for _ in $(seq 20); do running "$1" || return 0; sleep 0.5; done
    return 1
}
# A text in a shortcut, which keeps its strings in UTF-16.
lnk_has() {
    { iconv -f UTF-16LE -t UTF-8 -c <"$1"; tail -c +2 "$1" | iconv -f UTF-16LE -t UTF-8 -c; } 2>/dev/null |
        grep -aqF -- "$2"
}

echo "installer: $setup_name"
# ---- the older version, and what the user did with it ----------------------
wine "$work/old-setup.exe" /S || fatal "the older version installs silently"
wineserver -w
check "the older version is registered" [ "$(reg_value "$uninst_key" DisplayVersion)" = 0.9.0 ]
[ -f "$inst/${ids[0]}.exe" ] || fatal "the older version's programs are in $inst"
mkdir -p "$(dirname "$data")"
echo '{"kept": true}' >"$data"
bg=${ids[0]}
for id in "${ids[@]}"; do case "$id" in PrayerTimes) bg=$id ;; esac; done
# The name the programs give their sign-in entry.
bg_run="Brixmont $bg"
wine reg add "$run_key" /v "$bg_run" /d "\"$inst_win\\$bg.exe\" --background $bg" /f >/dev/null 2>&1
wine reg add "$run_key" /v "Another Program" /d "C:\\another.exe" /f >/dev/null 2>&1
echo stale >"$inst/resources/left-by-0.9.txt"
echo "an older program" >"$inst/${ids[-1]}.exe"
win=${ids[0]}
for id in "${ids[@]}"; do [ "$id" != "$bg" ] && [ "$id" != "${ids[-1]}" ] && win=$id; done
(cd "$inst" && exec wine "$inst/$win.exe") >"$work/running-window.log" 2>&1 &
(cd "$inst" && exec wine "$inst/$bg.exe" --background "$bg") >"$work/running-background.log" 2>&1 &
for _ in $(seq 120); do window_of "$win" >/dev/null && running "$inst/$bg.exe --background" && break; sleep 0.5; done
check "a window ($win) and a background copy ($bg) run before the upgrade" \
    eval 'window_of "$win" >/dev/null && running "$inst/$bg.exe --background"'

# ---- the upgrade -----------------------------------------------------------
timeout 300 wine "$setup" /S
check "the upgrade runs silently" [ $? -eq 0 ]
check "the upgrade ended the running window" gone "$inst/$win.exe"
check "the upgrade ended the background copy" gone "$inst/$bg.exe --background"
wineserver -w
check "the Uninstall key has the new version" [ "$(reg_value "$uninst_key" DisplayVersion)" = "$version" ]
check "the user's data file stays" [ -f "$data" ]
check "the sign-in entry stays" [ -n "$(reg_value "$run_key" "$bg_run")" ]
check "the older resources are gone" [ ! -e "$inst/resources/left-by-0.9.txt" ]

# ---- what the install holds -------------------------------------------------
for i in "${!ids[@]}"; do
    id=${ids[$i]}
    check "$id.exe is the build's" cmp -s "$build/$id.exe" "$inst/$id.exe"
    lnk="$menu/${names[$i]}.lnk"
    check "$id: shortcut \"${names[$i]}\" opens it, with its comment" \
        eval 'lnk_has "$lnk" "$id.exe" && lnk_has "$lnk" "${comments[$i]}"'
done
check "the resources are the build's" diff -rq -x src -x .gitkeep "$build/resources" "$inst/resources"
links=("$menu"/*.lnk)
check "one Start-menu shortcut per program" [ ${#links[@]} -eq ${#ids[@]} ]
check "the reader's desktop shortcut" [ -f "$desktop" ]
check "the uninstaller" [ -f "$inst/uninstall.exe" ]
wine reg export "$uninst_key" "$work/uninstall-key.reg" /y >/dev/null 2>&1
key=$(iconv -f UTF-16 -t UTF-8 "$work/uninstall-key.reg" 2>/dev/null | tr -d '\r')
check "DisplayName: the brand, in Arabic and English" \
    eval 'grep -qF "\"DisplayName\"=\"$folder ($product)\"" <<<"$key"'
check "Publisher" eval 'grep -q "^\"Publisher\"=\"..*\"$" <<<"$key"'
icon=$(reg_value "$uninst_key" DisplayIcon)
check "DisplayIcon names an installed program" eval '[ -f "$(unix_of "${icon%,0}")" ]'
size=$(reg_value "$uninst_key" EstimatedSize)
actual=$(find "$inst" -type f -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1024) }')
check "EstimatedSize is the folder's size in KB ($((size)) of $actual)" \
    eval '[ $((size)) -gt $((actual * 9 / 10)) ] && [ $((size)) -le $((actual * 11 / 10)) ]'
uninstall=$(reg_value "$uninst_key" QuietUninstallString)
check "the quiet uninstall command names the uninstaller" eval '[[ $uninstall == "\"$inst_win\\uninstall.exe\""*" /S" ]]'

for id in "${ids[@]}"; do
    program_opens "$inst/$id.exe" "$work/$id.log"
    check "installed $id opens its window" [ $? -eq 0 ]
done

# ---- the uninstall ----------------------------------------------------------
(cd "$inst" && exec wine "$inst/$bg.exe" --background "$bg") >"$work/running-background2.log" 2>&1 &
for _ in $(seq 60); do running "$inst/$bg.exe --background" && break; sleep 0.5; done
# The uninstaller runs a copy of itself and returns at once; the copy is
# done when Wine's last process ends.
(cd "$work" && wine "$inst/uninstall.exe" /CurrentUser /S)
check "the silent uninstall starts" [ $? -eq 0 ]
timeout 120 wineserver -w
check "the uninstall ended the background copy" gone "$inst/$bg.exe --background"
check "no program folder" [ ! -e "$inst" ]
check "no Start-menu folder" [ ! -e "$menu" ]
check "no desktop shortcut" [ ! -e "$desktop" ]
check "no Uninstall key" eval '! wine reg query "$uninst_key" >/dev/null 2>&1'
check "no sign-in entry of ours" eval '[ -z "$(reg_value "$run_key" "$bg_run")" ]'
check "another program's sign-in entry stays" [ -n "$(reg_value "$run_key" "Another Program")" ]
check "the user's data folder stays" [ -f "$data" ]

# ---- for all users (Wine's user is an administrator) --------------------------
machine_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
all_inst=$(unix_of "$(win_env ProgramW6432)\\$product")
all_menu="$(unix_of "$(win_env ProgramData)")/Microsoft/Windows/Start Menu/Programs/$folder"
timeout 300 wine "$setup" /AllUsers /S
wineserver -w
check "for all users: the programs in Program Files" [ -f "$all_inst/${ids[0]}.exe" ]
check "for all users: the shortcuts in the common Start menu" [ -f "$all_menu/${names[0]}.lnk" ]
check "for all users: the machine's Uninstall key" [ "$(reg_value "$machine_key" DisplayVersion)" = "$version" ]
check "for all users: no per-user install" [ ! -e "$inst" ]
(cd "$work" && wine "$all_inst/uninstall.exe" /AllUsers /S)
timeout 120 wineserver -w
check "for all users: the uninstall removes the folder, shortcuts and key" \
    eval '[ ! -e "$all_inst" ] && [ ! -e "$all_menu" ] && ! wine reg query "$machine_key" >/dev/null 2>&1'

# ---- the first page: Arabic, right to left -----------------------------------
wine "$setup" >"$work/first-page.log" 2>&1 &
for _ in $(seq 120); do window_of "$setup_name" 300 200 >/dev/null && break; sleep 0.5; done
geometry=$(window_of "$setup_name" 300 200)
if [ -n "$geometry" ]; then
    sleep 2  # let it draw
    size=${geometry%%+*}
    pos=${geometry#*+}
    mkdir -p "$build/screenshots"
    ffmpeg -loglevel error -y -f x11grab -video_size "$size" -i "$DISPLAY+${pos/+/,}" -frames:v 1 \
        "$build/screenshots/installer.png"
    # Four times larger and grey: the buttons' text is small for OCR.
    ffmpeg -loglevel error -y -i "$build/screenshots/installer.png" \
        -vf "scale=iw*4:ih*4:flags=lanczos,format=gray" "$work/first-page.png"
    tesseract "$work/first-page.png" "$work/first-page" -l ara tsv >/dev/null 2>&1
fi
wineserver -k
# Words with their left edges (tesseract's tsv: level 5 rows).
word_x() { awk -F'\t' -v w="$1" '$1 == 5 && index($12, w) { print $7; exit }' "$work/first-page.tsv" 2>/dev/null; }
check "the first page opens" [ -n "$geometry" ]
check "the first page names the brand (\"$folder\")" [ -n "$(word_x "$folder")" ]
# "من المفضل إغلاق جميع البرامج قبل التنصيب": read right to left, the
# earlier word stands to the right.
programs_x=$(word_x لبرامج)
install_x=$(word_x لتنصيب)
check "the text runs right to left" \
    eval '[ -n "$programs_x" ] && [ -n "$install_x" ] && [ "$install_x" -lt "$programs_x" ]'
# The page is mirrored: "إلغاء" (cancel) at the left, "التالي" (next) to its right.
cancel_x=$(word_x لغاء)
next_x=$(word_x لتال)
check "the page is laid out right to left (cancel left of next)" \
    eval '[ -n "$cancel_x" ] && [ -n "$next_x" ] && [ "$cancel_x" -lt "$next_x" ]'

[ $failed -eq 0 ]
