#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing.
# With --test, also those marked "test:"; with --list FILE, those of FILE.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
test=""
list="$here/packages.txt"
while [ $# -gt 0 ]; do
    case "$1" in
        --test) test=1 ;;
        --list) list=$2; shift ;;
    esac
    shift
done
want=()
while read -r line; do
    line=${line%%#*}
    line=$(echo "$line" | xargs)
    [ -n "$line" ] || continue
    case "$line" in
        test:*) [ -n "$test" ] && want+=("${line#test:}") ;;
        *) want+=("$line") ;;
    esac
done <"$list"

missing=()
for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
