#!/usr/bin/env bash
# Renders the program's icon for the desktop's hicolor theme: the scalable
# logo (desktop/icons/<id>.svg, the program's logo drawn on its own 64 x 64
# grid) as PNGs of the usual sizes, desktop/icons/<size>/<id>.png. The PNGs
# are committed; run this again after changing the SVG. Needs rsvg-convert
# (librsvg2-bin) and optipng when present.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
id=io.github.tessaly.Tessaly
svg="$root/desktop/icons/$id.svg"

for size in 16 24 32 48 64 128 256; do
    out="$root/desktop/icons/$size/$id.png"
    mkdir -p "$(dirname "$out")"
    rsvg-convert --width "$size" --height "$size" --format png --output "$out" "$svg"
    if command -v optipng >/dev/null; then optipng -quiet -o7 -strip all "$out"; fi
    echo "made $out"
done
