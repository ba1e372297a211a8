#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the title picture (aboutshu.bmp, 369 x 423) and the farewell picture
# (artifct.bmp, 450 x 460) as uncompressed 24-bit Windows bitmaps.
# Usage: pictures.sh OUTDIR   (needs IM6 convert in $CONVERT, fonts in $FONTDIR)
#
# Each window puts its OK button on top of its picture, so the area under the
# button is left as plain background: around (240,264) 33x21 on the title
# picture and along the bottom strip, around (148,428) 41x21, on the farewell one.
set -euo pipefail
out=$1
CONVERT=${CONVERT:-/usr/bin/convert}
FONTDIR=${FONTDIR:-/usr/share/fonts/truetype/dejavu}
sans="$FONTDIR/DejaVuSans.ttf"
bold="$FONTDIR/DejaVuSans-Bold.ttf"
serif="$FONTDIR/DejaVuSerif-Bold.ttf"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

# card NAME ROTATION LABEL COLOUR SUIT : a small face-up card, 70 x 98.
card() {
    "$CONVERT" -size 70x98 xc:none -fill white -stroke '#303030' -strokewidth 2 \
        -draw "roundrectangle 1,1 68,96 7,7" \
        -fill "$4" -stroke none -font "$serif" -pointsize 16 -gravity northwest \
        -annotate +6+3 "$3" -gravity southeast -annotate +6+3 "$3" \
        -gravity center -font "$sans" -pointsize 40 -annotate +0+0 "$5" \
        -background none -rotate "$2" "$tmp/$1.png"
}
# Suit signs, drawn from the DejaVu font.
SPADE=$'\u2660' HEART=$'\u2665' CLUB=$'\u2663' DIAMOND=$'\u2666'

# ---- Title picture: green felt with a gold frame, the name, a fan of cards.
card k1 -30 K '#c00000' "$HEART"
card k2 -10 Q '#101010' "$SPADE"
card k3 10 J '#c00000' "$DIAMOND"
card k4 30 10 '#101010' "$CLUB"

"$CONVERT" -size 369x423 radial-gradient:'#2e8b3e'-'#0d4a1c' \
    -fill none -stroke '#e8c34a' -strokewidth 4 -draw "roundrectangle 6,6 362,416 14,14" \
    -stroke '#a8862a' -strokewidth 1 -draw "roundrectangle 13,13 355,409 10,10" \
    -stroke '#5a0008' -strokewidth 2 -fill '#ffd84a' -font "$serif" -pointsize 50 \
    -gravity north -annotate +0+26 'Shucks' \
    -stroke '#102a14' -strokewidth 1 -fill '#ffffff' -font "$bold" -pointsize 30 \
    -annotate +0+88 'Solitaire' \
    -gravity northwest \
    "$tmp/k1.png" -geometry +58+140 -composite \
    "$tmp/k2.png" -geometry +118+128 -composite \
    "$tmp/k3.png" -geometry +170+128 -composite \
    "$tmp/k4.png" -geometry +210+138 -composite \
    -stroke none -fill '#e8c34a' -draw "rectangle 60,330 309,332" \
    -fill '#ffffff' -font "$bold" -pointsize 18 -gravity north -annotate +0+342 'Version 1.0' \
    -fill '#d8efd8' -font "$sans" -pointsize 14 -annotate +0+372 'Place all 52 cards to win' \
    -type TrueColor "BMP3:$out/aboutshu.bmp"

# ---- Farewell picture: a smiling card waving goodbye under the thank-you line.
"$CONVERT" -size 450x460 gradient:'#bfe3ff'-'#f4fbff' \
    -fill none -stroke '#2a5d9f' -strokewidth 3 -draw "roundrectangle 3,3 446,456 16,16" \
    -stroke none -fill '#1e4f8f' -font "$bold" -pointsize 30 -gravity north \
    -annotate +0+22 'Thanks for playing' \
    -fill '#c0101a' -font "$serif" -pointsize 36 -annotate +0+62 'Shucks Solitaire!' \
    -gravity northwest \
    `# ground and shadow` \
    -fill '#9fcf8f' -draw "ellipse 225,392 120,14 0,360" \
    `# legs and shoes` \
    -stroke '#303030' -strokewidth 6 -draw "line 200,340 190,386" -draw "line 250,340 262,386" \
    -stroke none -fill '#303030' -draw "ellipse 182,390 16,8 0,360" -draw "ellipse 270,390 16,8 0,360" \
    `# left arm resting on the hip, right arm up and waving` \
    -stroke '#303030' -strokewidth 6 -fill none \
    -draw "path 'M 160,240 Q 130,262 150,290'" \
    -draw "path 'M 290,220 Q 330,200 338,150'" \
    -stroke '#303030' -strokewidth 2 -fill '#ffffff' \
    -draw "circle 150,292 150,302" -draw "circle 340,142 340,155" \
    `# the card body` \
    -fill '#ffffff' -stroke '#303030' -strokewidth 3 -draw "roundrectangle 158,130 292,344 14,14" \
    -fill '#c0101a' -stroke none -font "$serif" -pointsize 26 \
    -annotate +168+134 'A' -annotate +262+306 'A' \
    -font "$sans" -pointsize 22 -annotate +170+164 "$HEART" -annotate +262+284 "$HEART" \
    `# face: eyes, cheeks, a big smile` \
    -fill '#303030' -draw "ellipse 203,210 9,13 0,360" -draw "ellipse 247,210 9,13 0,360" \
    -fill '#ffffff' -draw "circle 206,205 206,209" -draw "circle 250,205 250,209" \
    -fill '#ffb0b8' -draw "ellipse 188,240 10,6 0,360" -draw "ellipse 262,240 10,6 0,360" \
    -fill '#c0101a' -stroke '#303030' -strokewidth 3 \
    -draw "path 'M 196,244 Q 225,286 254,244 Z'" \
    `# motion marks beside the waving hand` \
    -fill none -stroke '#2a5d9f' -strokewidth 3 \
    -draw "path 'M 362,120 Q 372,140 362,160'" -draw "path 'M 374,110 Q 388,140 374,170'" \
    -draw "path 'M 318,120 Q 310,140 318,160'" \
    `# speech bubble` \
    -fill '#ffffff' -stroke '#2a5d9f' -strokewidth 2 \
    -draw "roundrectangle 40,140 140,190 12,12" -draw "polygon 128,184 160,204 116,190" \
    -stroke none -fill '#ffffff' -draw "rectangle 118,183 132,189" \
    -fill '#1e4f8f' -font "$bold" -pointsize 20 -annotate +52+153 'Bye!' \
    -type TrueColor "BMP3:$out/artifct.bmp"
