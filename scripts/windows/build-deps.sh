#!/usr/bin/env bash
# Cross-builds the libraries the Windows programs link, for
# x86_64-w64-mingw32, from Debian's source packages of the same versions as
# the Linux build's -dev packages:
#   Tcl/Tk 8.6 (static, threads on), with their library scripts;
#   PCRE2 (8-bit, static);
#   ICU's common and i18n libraries (static), with a data package cut down
#   to what the programs use: line and character breaking, code page 1256
#   and NFKC (the Hijri calendar of i18n needs no data: its month table is
#   in the code).
# Each result is cached outside the work tree, one folder per version, and
# rebuilt only when the version changes. Prints CMake cache settings
# (-DQRN_WIN_TCLTK=... and so on) for the cross build.
#
#   scripts/windows/build-deps.sh [cache-dir]     (default ~/.cache/qrn-win)
set -eu
host=x86_64-w64-mingw32
cache="${1:-${QRN_WIN_CACHE:-$HOME/.cache/qrn-win}}"
mkdir -p "$cache"
cd "$cache"
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2
export CC=$host-gcc-posix CXX=$host-g++-posix RC=$host-windres AR=$host-ar RANLIB=$host-ranlib

version() { dpkg-query -W -f='${source:Version}' "$1"; }

# Source packages come through a private apt state, so the machine's own
# apt configuration needs no deb-src line.
apt_opts() {
    local apt="$cache/apt"
    if [ ! -f "$apt/ready" ]; then
        . /etc/os-release
        mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
        {
            echo "deb-src http://deb.debian.org/debian $VERSION_CODENAME main"
            echo "deb-src http://deb.debian.org/debian $VERSION_CODENAME-updates main"
            echo "deb-src http://deb.debian.org/debian-security $VERSION_CODENAME-security main"
        } >"$apt/sources.list"
        apt-get -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/none" \
            -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" \
            -o "APT::Sandbox::User=root" -qq update >&2
        touch "$apt/ready"
    fi
    APT=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/none"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
         -o "APT::Sandbox::User=root")
}

# Unpacks the upstream tarball of source package $1 at version $2 into $3
# (Debian's patches are for its own Linux build). Falls back to the release's
# own version when that exact one is no longer offered: the upstream part is
# what matters.
fetch_orig() {
    local pkg=$1 ver=$2 dest=$3 dl
    apt_opts
    dl="$dest/dl"
    mkdir -p "$dl"
    . /etc/os-release
    (cd "$dl" && { apt-get "${APT[@]}" -qq source --download-only "$pkg=$ver" >&2 2>/dev/null ||
                   apt-get "${APT[@]}" -qq source --download-only "$pkg/$VERSION_CODENAME" >&2 ||
                   ls "$pkg"_*.orig.tar.* >/dev/null; })
    tar -C "$dest" -xf "$(ls "$dl/$pkg"_*.orig.tar.* | grep -v '\.asc$' | head -1)"
}

build_tcltk() {
    local tclver tkver prefix work tcldir tkdir
    tclver=$(version tcl8.6-dev)
    tkver=$(version tk8.6-dev)
    prefix="$cache/tcltk-$tclver-$tkver"
    TCLTK=$prefix
    [ -f "$prefix/.done" ] && return
    work="$cache/src-tcltk"
    rm -rf "$work" "$prefix"
    mkdir -p "$work" "$prefix"
    fetch_orig tcl8.6 "$tclver" "$work"
    fetch_orig tk8.6 "$tkver" "$work"
    tcldir=$(echo "$work"/tcl8.6.*/)
    tkdir=$(echo "$work"/tk8.6.*/)
    (
        cd "$tcldir/win"
        ./configure --host=$host --prefix="$prefix" --enable-64bit --enable-threads \
            --disable-shared >&2
        make -j"$jobs" >&2
        make install-binaries install-libraries >&2
    )
    (
        cd "$tkdir/win"
        ./configure --host=$host --prefix="$prefix" --enable-64bit --enable-threads \
            --disable-shared --with-tcl="$tcldir/win" >&2
        make -j"$jobs" >&2
        make install-binaries install-libraries >&2
    )
    # A static Tk needs its cursors and bitmaps linked into the program.
    mkdir -p "$prefix/rc"
    cp -r "$tkdir/win/rc/." "$prefix/rc/"
    rm -rf "$work"
    touch "$prefix/.done"
}

build_pcre2() {
    local ver prefix work
    ver=$(version libpcre2-dev)
    prefix="$cache/pcre2-$ver"
    PCRE2=$prefix
    [ -f "$prefix/.done" ] && return
    work="$cache/src-pcre2"
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    fetch_orig pcre2 "$ver" "$work"
    cmake -S "$(echo "$work"/pcre2-*/)" -B "$work/build" -DCMAKE_SYSTEM_NAME=Windows \
        -DCMAKE_C_COMPILER=$CC -DCMAKE_RC_COMPILER=$RC -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DPCRE2_BUILD_PCRE2_8=ON \
        -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_UNICODE=ON >&2
    cmake --build "$work/build" -j"$jobs" >&2
    cmake --install "$work/build" >&2
    rm -rf "$work"
    touch "$prefix/.done"
}

# ICU's common library: what the programs call (character properties,
# UTF-8, case, normalisation, bidi, shaping, breaking, converters) lives
# there; and its i18n library for the Umm al-Qura calendar of the prayer
# page. Both build from the sources alone, without a native ICU for the
# tools. The calendar reads no data of its own: made for a fixed zone, it
# only falls back to built-in week data (a warning, not a failure).
build_icu() {
    local ver prefix work src major
    ver=$(version libicu-dev)
    # The suffix counts changes to the recipe below (the data items, the
    # i18n library).
    prefix="$cache/icu-$ver-3"
    ICU=$prefix
    [ -f "$prefix/.done" ] && return
    work="$cache/src-icu"
    rm -rf "$work" "$prefix"
    mkdir -p "$work" "$prefix/lib" "$prefix/include"
    fetch_orig icu "$ver" "$work"
    src="$work/icu/source"
    mkdir -p "$work/obj" "$work/obj-i18n"
    ls "$src"/common/*.cpp | xargs -P "$jobs" -I{} sh -c \
        'f={}; exec '"$CXX"' -c -O2 -std=c++17 -DU_COMMON_IMPLEMENTATION \
            -DU_STATIC_IMPLEMENTATION -DU_ATTRIBUTE_DEPRECATED= -DUCONFIG_NO_FILE_IO=0 \
            -I'"$src"'/common "$f" -o '"$work"'/obj/$(basename "$f" .cpp).o' >&2
    ls "$src"/i18n/*.cpp | xargs -P "$jobs" -I{} sh -c \
        'f={}; exec '"$CXX"' -c -O2 -std=c++17 -DU_I18N_IMPLEMENTATION \
            -DU_STATIC_IMPLEMENTATION -DU_ATTRIBUTE_DEPRECATED= -DUCONFIG_NO_FILE_IO=0 \
            -I'"$src"'/common -I'"$src"'/i18n "$f" \
            -o '"$work"'/obj-i18n/$(basename "$f" .cpp).o' >&2
    # The data: the break rules and their locale tables (no dictionaries),
    # the converter alias table, the Arabic code page and the compatibility
    # decompositions (NFKC) that tell presentation forms from base letters.
    local dat list
    dat=$(ls "$src"/data/in/icudt*l.dat)
    major=$(basename "$dat" | sed 's/icudt\([0-9]*\)l.dat/\1/')
    list="$work/items.txt"
    icupkg -l "$dat" | grep -E '^(brkitr/.*\.(res|brk)|cnvalias\.icu|ibm-5352_P100-1998\.cnv|res_index\.res|root\.res|pool\.res|likelySubtags\.res|nfkc\.nrm)$' >"$list"
    mkdir -p "$work/items"
    icupkg -x "$list" -d "$work/items" "$dat" >&2
    icupkg -tl --ignore-deps -s "$work/items" -a "$list" new "$work/icudt${major}l.dat" >&2
    genccode -d "$work" "$work/icudt${major}l.dat" >&2
    # The library looks for its data under the name without the "l".
    $CC -c -O1 -I"$src/common" "-Dicudt${major}l_dat=icudt${major}_dat" \
        "$work/icudt${major}l_dat.c" -o "$work/obj/icudata.o"
    $AR rcs "$prefix/lib/libicuuc.a" "$work"/obj/*.o
    $AR rcs "$prefix/lib/libicui18n.a" "$work"/obj-i18n/*.o
    cp -r "$src/common/unicode" "$prefix/include/"
    cp -r "$src/i18n/unicode" "$prefix/include/"
    rm -rf "$work"
    touch "$prefix/.done"
}

build_tcltk
build_pcre2
build_icu
echo "-DQRN_WIN_TCLTK=$TCLTK -DQRN_WIN_PCRE2=$PCRE2 -DQRN_WIN_ICU=$ICU"
