#!/bin/sh
# Renders the brand images and icons from the drawings in this folder.
# Needs rsvg-convert (Debian: librsvg2-bin), ImageMagick's convert and the
# font "Noto Kufi Arabic" (fonts-noto-core). Run from anywhere.
set -eu
src=$(cd "$(dirname "$0")" && pwd)
res=$(dirname "$src")
for h in 34 51 68; do
    rsvg-convert -h "$h" "$src/mark.svg" -o "$res/brand/mark_$h.png"
    rsvg-convert -h "$h" "$src/logo.svg" -o "$res/brand/logo_$h.png"
done
# The window icon on X11: panels and window switchers show it at 128 px at
# most (menus take the packaged icons), and a smaller file opens faster.
rsvg-convert -w 128 -h 128 "$src/icon.svg" -o "$res/app.png"
tmp=$(mktemp -d)
for s in 16 24 32 48 64 256; do rsvg-convert -w "$s" -h "$s" "$src/icon.svg" -o "$tmp/$s.png"; done
convert "$tmp/16.png" "$tmp/24.png" "$tmp/32.png" "$tmp/48.png" "$tmp/64.png" "$tmp/256.png" "$res/app.ico"
rm -rf "$tmp"
