#!/usr/bin/env bash
# Draws the example pictures of the watermark library into assets/Example/:
# three for each of the ten categories, PNG with transparency, JPEG and
# animated GIF, all drawn here from shapes and the DejaVu fonts. Needs
# ImageMagick 6 (`convert`) and fonts-dejavu-core; the pictures are
# committed, so neither build nor tests run this. Metadata that would change
# between runs (dates) is left out.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/assets/Example"
bold=DejaVu-Sans-Bold
plain=DejaVu-Sans

# png FILE WIDTH HEIGHT DRAWING...: a transparent canvas with the drawing.
png() {
    local file=$1 w=$2 h=$3
    shift 3
    convert -size "${w}x${h}" xc:none "$@" -strip \
        -define png:exclude-chunks=date,time "$out/$file"
}

# jpg FILE WIDTH HEIGHT BACKGROUND DRAWING...: an opaque picture.
jpg() {
    local file=$1 w=$2 h=$3 background=$4
    shift 4
    convert -size "${w}x${h}" "$background" "$@" -strip -quality 90 "$out/$file"
}

# gif FILE DELAY FRAME...: an endless animation of the given frame files,
# DELAY in hundredths of a second.
gif() {
    local file=$1 delay=$2
    shift 2
    convert -dispose background -delay "$delay" "$@" -loop 0 "$out/$file"
}

rm -rf "$out"
for category in Protection Business Love Festival Icon Feature Digital Cute Life Animated; do
    mkdir -p "$out/$category"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Protection: marks of ownership.
png Protection/01.png 220 70 -fill 'rgba(255,255,255,0.75)' -stroke 'rgba(0,0,0,0.55)' \
    -strokewidth 2 -draw 'roundrectangle 3,3 216,66 12,12' -stroke none \
    -fill 'rgba(0,0,0,0.7)' -font $bold -pointsize 26 -gravity center -annotate +0+0 '© COPYRIGHT'
png Protection/02.png 240 90 -fill none -stroke 'rgba(200,20,20,0.85)' -strokewidth 5 \
    -draw 'roundrectangle 6,6 233,83 8,8' -stroke none -fill 'rgba(200,20,20,0.85)' \
    -font $bold -pointsize 25 -gravity center -annotate +0+0 'CONFIDENTIAL'
jpg Protection/03.jpg 180 180 'gradient:#2b3a55-#121826' -fill '#e8c547' \
    -draw 'polygon 90,18 150,42 144,112 90,160 36,112 30,42' -fill '#2b3a55' \
    -draw 'polygon 90,36 132,54 128,106 90,142 52,106 48,54' -fill '#e8c547' \
    -font $bold -pointsize 34 -gravity center -annotate +0+4 'OK'

# Business: badges and a wordmark.
png Business/01.png 200 200 -fill '#1f6feb' -draw 'circle 100,100 100,8' -fill white \
    -font $bold -pointsize 64 -gravity center -annotate +0+0 'B2'
jpg Business/02.jpg 260 80 'xc:#0f2742' -fill '#f2a900' -draw 'rectangle 0,66 260,80' \
    -fill white -font $bold -pointsize 30 -gravity west -annotate +16-6 'NORTHWIND'
png Business/03.png 240 60 -fill 'rgba(16,16,16,0.8)' -draw 'rectangle 0,0 239,59' \
    -fill white -font $plain -pointsize 22 -gravity center -annotate +0+0 'www.example.com'

# Love: hearts.
heart='path "M 100,170 C 20,110 10,60 50,35 C 75,20 95,35 100,55 C 105,35 125,20 150,35 C 190,60 180,110 100,170 Z"'
png Love/01.png 200 190 -fill '#e0245e' -draw "$heart"
png Love/02.png 200 190 -fill none -stroke 'rgba(255,120,160,0.9)' -strokewidth 8 -draw "$heart"
jpg Love/03.jpg 220 140 'gradient:#ffd1dc-#ff8fab' -fill white -font $bold -pointsize 34 \
    -gravity center -annotate +0+0 'with love'

# Festival: a star, a burst and a lantern.
png Festival/01.png 200 200 -fill '#ffc83d' -stroke '#d48806' -strokewidth 3 \
    -draw 'polygon 100,10 122,74 190,74 135,114 156,180 100,140 44,180 65,114 10,74 78,74'
png Festival/02.png 200 200 -stroke '#ff5a5f' -strokewidth 4 \
    -draw 'line 100,100 100,10 line 100,100 100,190 line 100,100 10,100 line 100,100 190,100' \
    -stroke '#ffd166' -draw 'line 100,100 36,36 line 100,100 164,36 line 100,100 36,164 line 100,100 164,164' \
    -stroke none -fill white -draw 'circle 100,100 100,88'
jpg Festival/03.jpg 160 200 'xc:#1b1035' -fill '#d7263d' -draw 'ellipse 80,105 52,62 0,360' \
    -fill '#f4a259' -draw 'rectangle 56,36 104,48 rectangle 56,162 104,174' \
    -stroke '#f4a259' -strokewidth 3 -draw 'line 80,10 80,36'

# Icon: everyday symbols.
png Icon/01.png 160 160 -fill 'rgba(0,0,0,0.6)' -draw 'circle 80,80 80,6' -fill white \
    -draw 'polygon 62,46 62,114 118,80'
png Icon/02.png 180 140 -fill '#333333' -draw 'roundrectangle 10,30 170,130 14,14' \
    -draw 'rectangle 60,14 120,34' -fill '#9ad0f5' -draw 'circle 90,80 90,42' \
    -fill '#333333' -draw 'circle 90,80 90,58'
png Icon/03.png 160 160 -fill '#2ea043' -draw 'circle 80,80 80,6' -stroke white \
    -strokewidth 14 -fill none -draw 'polyline 44,82 70,108 118,56'

# Feature: labels.
png Feature/01.png 150 150 -fill '#ff3b30' \
    -draw 'polygon 75,4 93,30 124,22 120,54 146,75 120,96 124,128 93,120 75,146 57,120 26,128 30,96 4,75 30,54 26,22 57,30' \
    -fill white -font $bold -pointsize 34 -gravity center -annotate +0+0 'NEW'
png Feature/02.png 120 70 -fill 'rgba(255,255,255,0.9)' -draw 'roundrectangle 2,2 117,67 10,10' \
    -fill '#111111' -font $bold -pointsize 40 -gravity center -annotate +0+0 'HD'
jpg Feature/03.jpg 140 60 'xc:#d0021b' -fill white -draw 'circle 24,30 24,20' \
    -font $bold -pointsize 30 -gravity west -annotate +42+0 'LIVE'

# Digital: screens and counters.
png Digital/01.png 200 60 -fill 'rgba(0,0,0,0.55)' -draw 'roundrectangle 0,0 199,59 8,8' \
    -fill '#ff2d2d' -draw 'circle 28,30 28,18' -fill white -font $bold -pointsize 30 \
    -gravity west -annotate +52+0 'REC'
jpg Digital/02.jpg 220 80 'xc:#04140a' -fill '#39ff88' -font DejaVu-Sans-Mono-Bold \
    -pointsize 44 -gravity center -annotate +0+0 '00:42:17'
png Digital/03.png 160 160 -fill '#00b4d8' \
    -draw 'rectangle 20,20 60,60 rectangle 100,20 140,60 rectangle 60,60 100,100 rectangle 20,100 60,140 rectangle 100,100 140,140'

# Cute: faces.
png Cute/01.png 180 180 -fill '#ffd93b' -stroke '#c99700' -strokewidth 3 \
    -draw 'circle 90,90 90,8' -fill '#3d2b1f' -stroke none -draw 'circle 62,72 62,60 circle 118,72 118,60' \
    -fill none -stroke '#3d2b1f' -strokewidth 7 -draw 'arc 50,80 130,140 20,160'
png Cute/02.png 180 170 -fill '#f4a261' -draw 'polygon 30,20 70,60 30,80 polygon 150,20 110,60 150,80' \
    -draw 'circle 90,100 90,40' -fill '#264653' -draw 'circle 68,96 68,86 circle 112,96 112,86' \
    -fill '#e76f51' -draw 'polygon 82,116 98,116 90,126'
jpg Cute/03.jpg 160 160 'xc:#caf0f8' -fill '#6d4c41' -draw 'ellipse 80,104 34,28 0,360' \
    -draw 'circle 44,62 44,48 circle 72,44 72,30 circle 104,44 104,30 circle 126,66 126,52'

# Life: sun, leaf and a cup.
png Life/01.png 200 200 -stroke '#ffb703' -strokewidth 6 \
    -draw 'line 100,8 100,40 line 100,160 100,192 line 8,100 40,100 line 160,100 192,100' \
    -draw 'line 35,35 58,58 line 142,142 165,165 line 165,35 142,58 line 35,165 58,142' \
    -stroke none -fill '#ffb703' -draw 'circle 100,100 100,52'
png Life/02.png 180 200 -fill '#52b788' -draw 'path "M 90,190 C 10,140 20,40 150,10 C 170,110 140,170 90,190 Z"' \
    -stroke '#2d6a4f' -strokewidth 4 -fill none -draw 'path "M 90,190 C 95,120 115,70 150,10"'
jpg Life/03.jpg 200 160 'xc:#f1e3d3' -fill white -stroke '#6f4e37' -strokewidth 5 \
    -draw 'roundrectangle 50,50 130,140 10,10' -fill none -draw 'ellipse 140,92 18,22 -90,90' \
    -stroke '#b08968' -strokewidth 3 -draw 'line 75,38 70,14 line 95,38 100,14'

# Animated: a blinking recording mark, a turning star and a beating heart.
for i in 0 1 2 3; do
    alpha=$(echo "0.25 0.6 1 0.6" | cut -d' ' -f$((i + 1)))
    convert -size 160x60 xc:none -fill 'rgba(0,0,0,0.55)' -draw 'roundrectangle 0,0 159,59 8,8' \
        -fill "rgba(255,45,45,$alpha)" -draw 'circle 28,30 28,16' -fill white -font $bold \
        -pointsize 28 -gravity west -annotate +52+0 'REC' "$work/rec$i.png"
done
gif Animated/01.gif 25 "$work"/rec0.png "$work"/rec1.png "$work"/rec2.png "$work"/rec3.png
for i in 0 1 2 3 4 5; do
    convert -size 160x160 xc:none -fill '#ffc83d' -stroke '#d48806' -strokewidth 3 \
        -draw "translate 80,80 rotate $((i * 12)) polygon 0,-70 16,-22 66,-22 26,8 42,56 0,28 -42,56 -26,8 -66,-22 -16,-22" \
        "$work/star$i.png"
done
gif Animated/02.gif 8 "$work"/star{0,1,2,3,4,5}.png
for scale in 70 80 90 100 90 80; do
    convert -size 200x190 xc:none -fill '#e0245e' -draw "$heart" -resize "$scale%" \
        -gravity center -background none -extent 200x190 "$work/heart$scale.png"
done
gif Animated/03.gif 10 "$work"/heart{70,80,90,100}.png "$work"/heart90.png "$work"/heart80.png

du -sh "$out"
