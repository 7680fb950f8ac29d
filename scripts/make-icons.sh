#!/usr/bin/env bash
# Draws the program's icon (an alarm clock on a teal disc) at every size it ships in.
# Run by hand when the icon changes; the PNGs are committed.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/icons"
mkdir -p "$out"
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT
convert -size 512x512 xc:none \
  -fill '#0f766e' -draw 'circle 256,256 256,16' \
  -fill '#f59e0b' -draw 'circle 130,110 130,50' -draw 'circle 382,110 382,50' \
  -fill white -stroke '#134e4a' -strokewidth 14 -draw 'circle 256,280 256,96' \
  -stroke '#134e4a' -strokewidth 22 -draw 'line 256,280 256,170' -draw 'line 256,280 330,320' \
  -stroke none -fill '#dc2626' -draw 'circle 256,280 256,298' \
  -stroke '#134e4a' -strokewidth 18 -draw 'line 170,440 140,480' -draw 'line 342,440 372,480' \
  "$master"
for size in 16 32 48 128 256; do
  convert "$master" -filter Lanczos -resize ${size}x${size} "PNG32:$out/vantrel-$size.png"
done
