#!/usr/bin/env bash
# Draws the suite's icon: a wave over a rounded teal square, one PNG per
# size (velmora-SIZE.png) and the Windows icon holding them all
# (velmora.ico). The files are kept in the repository; run this again after
# changing the drawing. Needs ImageMagick (convert) and icoutils (icotool).
set -euo pipefail
cd "$(dirname "$0")"
sizes=(16 24 32 48 64 128 256)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The drawing at 1024 px, scaled down for each size: the wave's stroke is
# thicker below 48 px so that it stays visible at 16.
draw() {
  local stroke=$1 out=$2
  local wave="M 170,560 C 260,560 280,330 370,330 S 480,760 570,760 S 680,400 760,400 S 820,560 860,560"
  convert -size 1024x1024 xc:none \
    -fill '#0b5d6b' -draw 'roundrectangle 40,40 984,984 200,200' \
    -fill '#12808f' -draw 'roundrectangle 40,40 984,560 200,200' \
    -fill '#0b5d6b' -draw 'rectangle 40,420 984,560' \
    -fill none -stroke white -strokewidth "$stroke" -draw "stroke-linecap round path '$wave'" \
    -stroke none -fill '#ffd24a' -draw 'circle 860,560 860,620' \
    "$out"
}
draw 70 "$work/large.png"
draw 120 "$work/small.png"
for size in "${sizes[@]}"; do
  source=$work/large.png
  [ "$size" -lt 48 ] && source=$work/small.png
  convert "$source" -filter Lanczos -resize "${size}x${size}" -strip "PNG32:velmora-$size.png"
done
# 256 px kept as PNG inside the icon, as Windows keeps it; the rest as bitmaps.
icotool -c -o velmora.ico $(for size in "${sizes[@]}"; do [ "$size" -eq 256 ] && printf -- "-r "; echo "velmora-$size.png"; done)
