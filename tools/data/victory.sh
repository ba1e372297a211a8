#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the won-game picture: a gold trophy under a "YOU WON!" banner, with a
# fan of cards below. 320 x 420, written as an 8-bit palette PNG.
# Usage: victory.sh OUT.png   (needs IM6 convert in $CONVERT, fonts in $FONTDIR)
set -euo pipefail
out=$1
CONVERT=${CONVERT:-/usr/bin/convert}
FONTDIR=${FONTDIR:-/usr/share/fonts/truetype/dejavu}
bold="$FONTDIR/DejaVuSans-Bold.ttf"
serif="$FONTDIR/DejaVuSerif-Bold.ttf"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Background: deep blue to purple with light rays fanning out behind the cup.
"$CONVERT" -size 320x420 gradient:'#1b2a8a'-'#5a1370' "$tmp/bg.png"
rays=""
for a in $(seq 0 15 345); do
    rays+=" path 'M 160,200 L $(awk -v a=$a 'BEGIN{pi=3.14159265; printf "%.1f,%.1f L %.1f,%.1f", 160+600*cos(a*pi/180), 200+600*sin(a*pi/180), 160+600*cos((a+7)*pi/180), 200+600*sin((a+7)*pi/180)}') Z'"
done

"$CONVERT" "$tmp/bg.png" \
    -fill '#ffffff22' -stroke none -draw "$rays" \
    `# halo behind the trophy` \
    -fill '#fff3a055' -draw "circle 160,205 160,95" \
    -fill '#fff6c066' -draw "circle 160,205 160,130" \
    `# banner ribbon` \
    -fill '#a0101a' -stroke '#5a0008' -strokewidth 2 \
    -draw "polygon 4,22 40,22 40,82 4,82 18,52" \
    -draw "polygon 316,22 280,22 280,82 316,82 302,52" \
    -fill '#e0202c' -draw "roundrectangle 24,12 296,76 8,8" \
    -fill none -stroke '#ffd84a' -strokewidth 3 -draw "roundrectangle 30,18 290,70 6,6" \
    -stroke '#5a0008' -strokewidth 2 -fill '#ffe45c' -font "$bold" -pointsize 44 \
    -gravity north -annotate +0+18 'YOU WON!' \
    -gravity northwest \
    `# trophy: handles, cup, stem, base` \
    -fill none -stroke '#b8860b' -strokewidth 12 \
    -draw "ellipse 98,160 26,34 90,270" -draw "ellipse 222,160 26,34 270,90" \
    -stroke '#ffd700' -strokewidth 7 \
    -draw "ellipse 98,160 26,34 90,270" -draw "ellipse 222,160 26,34 270,90" \
    -stroke '#8a6500' -strokewidth 2 -fill '#ffcc00' \
    -draw "path 'M 96,118 L 224,118 C 224,200 200,240 160,246 C 120,240 96,200 96,118 Z'" \
    -fill '#fff2a0' -stroke none \
    -draw "path 'M 112,128 L 128,128 C 128,180 138,214 150,232 C 126,222 112,190 112,128 Z'" \
    -fill '#e6a800' -stroke '#8a6500' -strokewidth 2 \
    -draw "ellipse 160,118 64,10 0,360" \
    -fill '#ffcc00' -draw "rectangle 150,244 170,276" \
    -fill '#e6a800' -draw "polygon 130,276 190,276 200,292 120,292" \
    -fill '#6b3a12' -stroke '#3a1e06' -draw "rectangle 108,292 212,316" \
    -fill '#ffd700' -stroke '#8a6500' -draw "rectangle 128,298 192,310" \
    `# a big star on the cup` \
    -fill '#fff8d0' -stroke '#b8860b' -strokewidth 2 \
    -draw "polygon 160,146 167,166 188,166 171,178 177,198 160,186 143,198 149,178 132,166 153,166" \
    `# sparkles` \
    -fill '#ffffff' -stroke none \
    -draw "polygon 56,110 60,122 72,126 60,130 56,142 52,130 40,126 52,122" \
    -draw "polygon 268,104 272,116 284,120 272,124 268,136 264,124 252,120 264,116" \
    -draw "polygon 44,232 47,240 55,243 47,246 44,254 41,246 33,243 41,240" \
    -draw "polygon 280,226 283,234 291,237 283,240 280,248 277,240 269,237 277,234" \
    -fill '#ffe45c' \
    -draw "circle 84,92 84,96" -draw "circle 242,200 242,204" -draw "circle 70,186 70,190" \
    -draw "circle 250,86 250,90" \
    "$tmp/top.png"

# A fan of four cards at the bottom: the face cards and a 10.
card() { # name x rot label colour
    "$CONVERT" -size 64x90 xc:none -fill white -stroke '#202020' -strokewidth 2 \
        -draw "roundrectangle 1,1 62,88 6,6" \
        -fill "$4" -stroke none -font "$serif" -pointsize 30 -gravity center \
        -annotate +0+0 "$3" \
        -pointsize 13 -gravity northwest -annotate +5+3 "$3" \
        -background none -rotate "$2" "$tmp/$1.png"
}
card c1 -24 K '#c00000'
card c2 -8 Q '#101010'
card c3 8 J '#c00000'
card c4 24 10 '#101010'

"$CONVERT" "$tmp/top.png" \
    "$tmp/c1.png" -geometry +44+330 -composite \
    "$tmp/c2.png" -geometry +100+318 -composite \
    "$tmp/c3.png" -geometry +152+318 -composite \
    "$tmp/c4.png" -geometry +202+330 -composite \
    +dither -colors 256 -define png:color-type=3 -define png:bit-depth=8 \
    -strip "PNG8:$out"
