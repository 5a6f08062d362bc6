#!/bin/sh
# Regenerates vellmark.ico, the program's own icon (a speech bubble under a magnifier: forums,
# found), from nothing but ImageMagick: drawn once at 256 pixels and scaled to each entry.
# A branded copy shows its brand's main.ico instead.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size 256x256 xc:none \
    -fill '#24476b' -draw 'roundrectangle 8,8 247,247 44,44' \
    -fill '#ffffff' -draw 'roundrectangle 40,52 188,150 26,26' \
    -fill '#ffffff' -draw 'polygon 70,146 70,188 112,146' \
    -fill '#24476b' -draw 'rectangle 66,84 162,94' -draw 'rectangle 66,108 138,118' \
    -fill none -stroke '#f28c28' -strokewidth 18 -draw 'circle 168,158 168,116' \
    -stroke '#f28c28' -strokewidth 22 -draw 'line 198,190 226,220' \
    -depth 8 "$tmp/icon256.png"
for size in 128 64 48 32 16; do
    convert "$tmp/icon256.png" -resize "${size}x${size}" -depth 8 "$tmp/icon$size.png"
done
convert "$tmp/icon16.png" "$tmp/icon32.png" "$tmp/icon48.png" "$tmp/icon64.png" "$tmp/icon128.png" \
    "$tmp/icon256.png" vellmark.ico
