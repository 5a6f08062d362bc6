#!/bin/sh
# Regenerates the demo brand's pictures and compressed skin from nothing but ImageMagick and gzip:
#   banner1.dat  animated GIF (4 frames), drawn by the animated banner view
#   banner2.dat  JPEG
#   banner3.dat  BMP (8-bit palette)
#   main.ico     icon, 16/32/48 pixels
#   mainskin.dat gzip of skin.qss
# The small pictures inside the welcome pages of settings.txt are data: URLs; print fresh ones
# with `./make-images.sh inline` and paste them in by hand.
set -eu
cd "$(dirname "$0")"
FONT=DejaVu-Sans
BOLD=DejaVu-Sans-Bold

if [ "${1:-}" = inline ]; then
    for colour in '#1f7a8c' '#e07a2f' '#6a4c93'; do
        printf 'data:image/png;base64,'
        convert -size 24x24 xc:none -fill "$colour" -draw 'circle 12,12 12,2' \
            -fill white -draw 'circle 12,12 12,7' -strip -depth 8 png8:- | base64 -w0
        echo
    done
    exit 0
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Banner 1: a sale banner whose highlight sweeps across in four steps.
i=0
for x in 0 120 240 360; do
    convert -size 468x60 gradient:'#1f7a8c-#16505c' \
        -fill '#ffffff30' -draw "rectangle $x,0 $((x + 108)),60" \
        -font "$BOLD" -pointsize 22 -fill '#fff4d6' -annotate +18+30 'Spring Forum Sale' \
        -font "$FONT" -pointsize 13 -fill '#d8eef2' -annotate +18+49 'Thirty percent off every listing plan' \
        -fill '#e07a2f' -draw 'roundrectangle 356,16 452,44 8,8' \
        -font "$BOLD" -pointsize 14 -fill white -annotate +372+35 'Shop now' \
        "$tmp/frame$i.gif"
    i=$((i + 1))
done
convert -delay 45 -loop 0 "$tmp"/frame0.gif "$tmp"/frame1.gif "$tmp"/frame2.gif "$tmp"/frame3.gif \
    +dither -colors 24 -layers Optimize gif:banner1.dat

# Banner 2: a JPEG photo-like gradient with a headline.
convert -size 468x60 gradient:'#f6d365-#fda085' \
    -font "$BOLD" -pointsize 21 -fill '#4a2511' -annotate +16+31 'Forum of the Week' \
    -font "$FONT" -pointsize 13 -fill '#5c3418' -annotate +16+50 'Model railway builders share their layouts' \
    -strip -quality 82 jpeg:banner2.dat

# Banner 3: a BMP with flat colours.
convert -size 468x60 xc:'#ece6f5' \
    -fill '#6a4c93' -draw 'rectangle 0,0 10,60' \
    -fill '#6a4c93' -draw 'circle 440,30 440,12' -fill white -draw 'circle 440,30 440,22' \
    -font "$BOLD" -pointsize 20 -fill '#3b2a52' -annotate +24+30 'Tools for Forum Owners' \
    -font "$FONT" -pointsize 13 -fill '#5a4a70' -annotate +24+49 'Moderation, backups and statistics in one place' \
    -type Palette -colors 64 -compress None bmp3:banner3.dat

# The window and taskbar icon: a teal rounded square with a magnifier ring.
convert -size 48x48 xc:none -fill '#1f7a8c' -draw 'roundrectangle 1,1 46,46 9,9' \
    -fill none -stroke white -strokewidth 4 -draw 'circle 21,21 21,10' \
    -draw 'line 29,29 39,39' -define icon:auto-resize=48,32,16 ico:main.ico

gzip -9 -n -c skin.qss > mainskin.dat
