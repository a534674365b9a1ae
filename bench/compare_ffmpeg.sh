#!/bin/bash
# Conversion speed of tessaly-batch beside the ffmpeg command-line tool, in
# one run on the same 10 s 1920x1080 H.264 + AAC clip, all to MP4 with
# libx264 at the same preset and rate control:
#   (a) tessaly-batch, no watermark
#   (b) tessaly-batch, a watermark of a 48 px text with shadow, a 400x200
#       PNG logo with alpha and a filled rectangle
#   (c) ffmpeg, plain transcode
#   (d) ffmpeg, the same watermark as drawtext + overlay + drawbox
# Prints frames/s and peak resident memory of each, and the ratios b/a, b/d.
# usage: compare_ffmpeg.sh [path/to/tessaly-batch] [work folder]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
batch=${1:-$root/build/release/bin/tessaly-batch}
work=${2:-/tmp/tessaly-compare}
preset=medium        # what the H264 choice ("libx264-default") maps to,
x264=rc-lookahead=16 # with this look-ahead (see media/EncodeSetup.h)
vbitrate=8000        # kbit/s, --video-bitrate / -b:v
font=$(fc-match -f '%{file}' 'Liberation Sans:bold')

if [ ! -x "$batch" ]; then
    echo "building $batch" >&2
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTESSALY_TESTS=OFF >/dev/null
    cmake --build "$root/build/release" --target tessaly-batch
fi

mkdir -p "$work"
cd "$work"
clip=$work/clip-1080p.mp4
if [ ! -s "$clip" ]; then
    ffmpeg -v error -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=10 \
        -f lavfi -i sine=f=440:d=10 -c:v libx264 -preset fast -b:v 8M -pix_fmt yuv420p \
        -c:a aac -b:a 128k clip.part.mp4
    mv clip.part.mp4 "$clip"
fi
if [ ! -s logo.png ]; then
    # A round badge: opaque in the middle, see-through around it.
    ffmpeg -v error -y -f lavfi -i nullsrc=s=400x200,format=rgba \
        -vf "geq=r='40+X/3':g='90+Y/2':b='200':a='if(lt(hypot((X-200)/2,Y-100),90),255,96)'" \
        -frames:v 1 logo.png
fi
cat >watermark.tessaly.json <<EOF
{"format": "tessaly-watermark", "version": 1, "effects": {},
 "layers": [
  {"kind": "text", "Enabled": 1, "Lines": ["Tessaly Studio"],
   "state": {"PosX": 0.06, "PosY": 0.1, "FontName": "Liberation Sans", "Bold": 1,
             "FontSize": 48, "TextColor": "#FFFFFF", "Opacity": 255,
             "ShadowEnabled": 1, "ShadowColor": "#000000", "ShadowDistance": 3}},
  {"kind": "image", "Enabled": 1, "FileName": "logo.png",
   "state": {"PosX": 0.7, "PosY": 0.7, "WidthPercent": 100, "Opacity": 255}},
  {"kind": "shape", "Enabled": 1, "ShapeKind": 2,
   "state": {"Points": [[100, 900], [500, 1000]], "Filled": 1, "FillColor": "#C02020",
             "LineColor": "#C02020", "LineWidth": 2, "Opacity": 255}}
 ]}
EOF

frames=$(ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=nb_read_packets -of csv=p=0 "$clip")
audio=(-c:a aac -b:a 128k -ar 48000 -ac 2)

# run NAME COMMAND...: wall time and peak resident memory of one run.
declare -A fps rss
run() {
    local name=$1
    shift
    rm -rf "out-$name"
    mkdir "out-$name"
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "time-$name.txt" "$@" >/dev/null 2>"log-$name.txt"
    end=$(date +%s.%N)
    fps[$name]=$(awk -v f="$frames" -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", f / (e - s) }')
    rss[$name]=$(awk '{ printf "%.0f", $1 / 1024 }' "time-$name.txt")
    printf '(%s) %6s frames/s  %5s MB resident  %s\n' "$name" "${fps[$name]}" "${rss[$name]}" \
        "$(ls "out-$name")"
}

tessaly=("$batch" convert --format MP4 --video-encoder H264 --resolution keep --frame-rate keep
    --video-bitrate "$vbitrate" --audio-encoder AAC --audio-bitrate 128 --sample-rate 48000
    --channels stereo)
echo "clip: $clip ($frames frames), x264 preset $preset ($x264), $vbitrate kbit/s"
run a "${tessaly[@]}" --to out-a "$clip"
run b "${tessaly[@]}" --to out-b --watermark watermark.tessaly.json "$clip"
run c ffmpeg -v error -y -i "$clip" -c:v libx264 -preset "$preset" -x264-params "$x264" -b:v "${vbitrate}k" \
    "${audio[@]}" out-c/plain.mp4
graph="[0:v]drawtext=fontfile='$font':text='Tessaly Studio':fontsize=48:fontcolor=white"
graph+=":shadowcolor=black:shadowx=3:shadowy=3:x=115:y=108,"
graph+="drawbox=x=100:y=900:w=400:h=100:color=0xC02020@1:t=fill[base];"
graph+="[base][1:v]overlay=x=1144:y=656:format=auto[v]"
run d ffmpeg -v error -y -i "$clip" -i logo.png -filter_complex "$graph" -map '[v]' -map 0:a \
    -c:v libx264 -preset "$preset" -x264-params "$x264" -b:v "${vbitrate}k" "${audio[@]}" \
    out-d/watermarked.mp4

awk -v a="${fps[a]}" -v b="${fps[b]}" -v d="${fps[d]}" 'BEGIN {
    printf "b/a = %.3f (target >= 0.90)\nb/d = %.3f (target >= 1.00)\n", b / a, b / d }'
echo "peak resident memory of the watermarked 1080p conversion: ${rss[b]} MB (target <= 400)"
