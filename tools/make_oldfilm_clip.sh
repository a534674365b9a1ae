#!/usr/bin/env bash
# Makes assets/Data/oldfilm.dat: a short grain-and-dust clip (warm grey with
# moving film grain and flicker) that the old-film effect multiplies over
# frames. Needs the ffmpeg command-line tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/assets/Data/oldfilm.dat"
mkdir -p "$(dirname "$out")"
ffmpeg -v error -y \
    -f lavfi -i "color=c=0xe8e0d0:s=320x240:r=24:d=3" \
    -vf "noise=c0s=38:c0f=t+u:c1s=6:c1f=t:c2s=6:c2f=t,eq=brightness='0.03*sin(7*t)':eval=frame,gblur=sigma=0.6" \
    -c:v mpeg4 -q:v 6 -an -f avi "$out"
ls -l "$out"
