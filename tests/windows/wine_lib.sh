# Shared by the Wine test scripts (sourced): the prefix, Windows' fonts and
# the check that a program's window opened. Runs on the display of
# tests/with_services.sh.

# wine_prefix DIR: makes DIR the Wine prefix, booting it the first time.
wine_prefix() {
    export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEARCH=win64
    if [ ! -f "$WINEPREFIX/.ready" ]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
        touch "$WINEPREFIX/.ready"
    fi
    # Windows always has Tahoma, which the programs fall back on where Segoe
    # UI is missing; Wine keeps its copy outside the Fonts folder, where
    # neither Tk's font list nor the image font search sees it.
    local f
    for f in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
        [ -f "$f" ] && cp -n "$f" "$WINEPREFIX/drive_c/windows/Fonts/"
    done
}

# window_of PROGRAM [MIN_W MIN_H]: true when Wine shows a top-level window of
# PROGRAM.exe at least MIN_W x MIN_H (by default the tool window's minimum
# size, 780x540). Prints the window's WxH+X+Y.
window_of() {
    xwininfo -root -tree 2>/dev/null | grep -i "\"$1.exe\"" |
        grep -oE ' [0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+' |
        awk -v w="${2:-780}" -v h="${3:-540}" '{
            split($1, s, /[x+]/); split($2, p, "+")
            if (s[1] + 0 >= w && s[2] + 0 >= h) { printf "%dx%d+%d+%d\n", s[1], s[2], p[2], p[3]; found = 1; exit }
        } END { exit !found }'
}

# program_opens EXE LOG [SCREENSHOT]: starts EXE from its folder and waits
# up to 60 s for its window; then takes the screenshot once the window has
# settled, ends every Wine
# process and returns 0 when the window opened.
program_opens() {
    local exe=$1 log=$2 shot=${3:-} prog pid ok=1
    prog=$(basename "$exe" .exe)
    (cd "$(dirname "$exe")" && exec wine "$exe") >"$log" 2>&1 &
    pid=$!
    for _ in $(seq 120); do
        if window_of "$prog" >/dev/null; then ok=0; break; fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    if [ $ok -eq 0 ] && [ -n "$shot" ]; then
        # Taken once the window has settled: two frames a second apart the
        # same (a busy machine draws a page under Wine slowly), or after 20 s.
        local prev="$shot.prev.png"
        sleep 2
        for _ in $(seq 20); do
            ffmpeg -loglevel error -y -f x11grab -i "$DISPLAY" -frames:v 1 "$shot" ||
                { echo "no screenshot of $prog"; break; }
            [ -f "$prev" ] && cmp -s "$prev" "$shot" && break
            cp "$shot" "$prev"
            sleep 1
        done
        rm -f "$prev"
    fi
    wineserver -k
    wait "$pid" 2>/dev/null
    return $ok
}
