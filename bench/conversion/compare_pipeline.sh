#!/bin/bash
# Where the default output (AVI, MPEG-4 video, MP3 sound) stands against the
# machine and the ffmpeg command line, and a batch of short files:
#   plain     12 s of 1920x1080 at 30 fps (H.264 + AAC) converted with the
#             default settings, beside ffmpeg with the same codecs and rates;
#   limit     what two cores can do at best: (decode-only CPU time + encode
#             CPU time) / 2, decoding measured with `ffmpeg -i clip -f null -`,
#             encoding with ffmpeg from the clip already decoded into raw
#             pictures and PCM sound (reading them costs next to nothing);
#   batch     16 clips of 4 s at 1280x720 with a watermark (48 px text with
#             shadow, a 400x200 picture with alpha, a filled rectangle),
#             `--jobs 2` beside two ffmpeg processes at a time doing the same
#             (drawtext + overlay + drawbox);
#   x264      the 1080p clip with that watermark to MP4 / x264 "medium":
#             peak resident memory.
# Every case runs RUNS times (3), the programs taking turns, so a load from
# elsewhere falls on all of them alike; medians of the wall time, the CPU
# time (user + system) and the peak resident memory are printed.
# usage: compare_pipeline.sh NEW_BATCH [OLD_BATCH] [work folder]
set -euo pipefail

new=$(realpath "${1:?usage: compare_pipeline.sh NEW_BATCH [OLD_BATCH] [work folder]}")
old=${2:+$(realpath "$2")}
work=${3:-/tmp/tessaly-pipeline}
runs=${RUNS:-3}
font=$(fc-match -f '%{file}' 'Liberation Sans:bold')

mkdir -p "$work"
cd "$work"
if [ ! -s clip-1080p30.mp4 ]; then
    ffmpeg -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=12 \
        -f lavfi -i sine=f=440:d=12:sample_rate=48000 -c:v libx264 -preset fast -b:v 8M \
        -pix_fmt yuv420p -c:a aac -b:a 128k part.mp4
    mv part.mp4 clip-1080p30.mp4
fi
mkdir -p short
for i in $(seq -w 1 16); do
    [ -s "short/clip$i.mp4" ] && continue
    ffmpeg -v error -y -f lavfi -i "testsrc2=s=1280x720:r=30:d=4" \
        -f lavfi -i "sine=f=$((300 + 10 * 10#$i)):d=4:sample_rate=48000" -c:v libx264 \
        -preset fast -b:v 4M -pix_fmt yuv420p -c:a aac -b:a 128k part.mp4
    mv part.mp4 "short/clip$i.mp4"
done
if [ ! -s raw.yuv ]; then
    ffmpeg -v error -y -i clip-1080p30.mp4 -map 0:v -f rawvideo -pix_fmt yuv420p raw.yuv \
        -map 0:a -c:a pcm_s16le raw.wav
fi
if [ ! -s logo.png ]; then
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
  {"kind": "image", "Enabled": 1, "FileName": "$work/logo.png",
   "state": {"PosX": 0.7, "PosY": 0.7, "WidthPercent": 100, "Opacity": 255}},
  {"kind": "shape", "Enabled": 1, "ShapeKind": 2,
   "state": {"Points": [[100, 900], [500, 1000]], "Filled": 1, "FillColor": "#C02020",
             "LineColor": "#C02020", "LineWidth": 2, "Opacity": 255}}
 ]}
EOF

# The default output's settings: the source's video bit rate, 29.97 frames/s,
# MP3 at 128 kbit/s, 48 kHz stereo.
ffavi=(-c:v mpeg4 -vtag FMP4 -b:v 8000k -r 30000/1001 -c:a libmp3lame -b:a 128k -ar 48000 -ac 2)
graph720="[0:v]drawtext=fontfile='$font':text='Tessaly Studio':fontsize=48:fontcolor=white"
graph720+=":shadowcolor=black:shadowx=3:shadowy=3:x=77:y=72,"
graph720+="drawbox=x=100:y=900:w=400:h=100:color=0xC02020@1:t=fill[base];"
graph720+="[base][1:v]overlay=x=896:y=504:format=auto[v]"

# measure NAME COMMAND...: one run; appends "wall cpu rss_mb" to NAME.times.
measure() {
    local name=$1
    shift
    rm -rf "out-$name"
    mkdir "out-$name"
    /usr/bin/time -f '%e %U %S %M' -o time.txt "$@" >/dev/null 2>"log-$name.txt" ||
        { echo "$name failed, see $work/log-$name.txt" >&2; exit 1; }
    awk '{ printf "%.2f %.2f %.0f\n", $1, $2 + $3, $4 / 1024 }' time.txt >>"$name.times"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column_median() { awk -v c="$2" '{ print $c }' "$1.times" | median; }
report() {
    printf '%-14s wall %6.2f s  cpu %6.2f s  %5d MB\n' "$1" "$(column_median "$1" 1)" \
        "$(column_median "$1" 2)" "$(column_median "$1" 3)"
}

# Two ffmpeg processes at a time, one a file, into out-NAME.
batch_ffmpeg() {
    printf '%s\n' short/clip*.mp4 | xargs -P 2 -I{} sh -c \
        'ffmpeg -v error -y -i "$1" -i logo.png -filter_complex "$2" -map "[v]" -map 0:a? \
            -c:v mpeg4 -vtag FMP4 -b:v 4000k -r 30000/1001 -c:a libmp3lame -b:a 128k -ar 48000 \
            -ac 2 "out-$3/$(basename "$1" .mp4).avi"' _ {} "$graph720" "$1"
}
export -f batch_ffmpeg
export graph720

rm -f ./*.times
tessaly_cases=(new)
[ -n "$old" ] && tessaly_cases+=(old)
for ((r = 0; r < runs; r++)); do
    for who in "${tessaly_cases[@]}"; do
        prog=$new
        [ "$who" = old ] && prog=$old
        measure "plain-$who" "$prog" convert --to "out-plain-$who" clip-1080p30.mp4
        measure "batch-$who" "$prog" convert --jobs 2 --watermark watermark.tessaly.json \
            --to "out-batch-$who" short
        measure "x264-$who" "$prog" convert --format MP4 --video-encoder H264 \
            --frame-rate keep --video-bitrate 8000 --watermark watermark.tessaly.json \
            --to "out-x264-$who" clip-1080p30.mp4
    done
    measure plain-ffmpeg ffmpeg -v error -y -i clip-1080p30.mp4 "${ffavi[@]}" out-plain-ffmpeg/a.avi
    measure batch-ffmpeg bash -c 'batch_ffmpeg "$1"' _ batch-ffmpeg
    measure decode-only ffmpeg -v error -i clip-1080p30.mp4 -f null -
    measure encode-only ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 30 \
        -i raw.yuv -i raw.wav "${ffavi[@]}" out-encode-only/a.avi
done

for name in plain-new ${old:+plain-old} plain-ffmpeg decode-only encode-only batch-new \
    ${old:+batch-old} batch-ffmpeg x264-new ${old:+x264-old}; do
    report "$name"
done
dec=$(column_median decode-only 2)
enc=$(column_median encode-only 2)
awk -v d="$dec" -v e="$enc" -v n="$(column_median plain-new 1)" \
    -v c="$(column_median plain-new 2)" 'BEGIN {
    l = (d + e) / 2
    printf "2-core limit (%.2f + %.2f) / 2 = %.2f s; plain: wall %.2f s = %.2fx the limit,", d, e, l, n, n / l
    printf " cpu %.2f s = %.2fx decode + encode\n", c, c / (d + e) }'
awk -v t="$(column_median batch-new 1)" -v f="$(column_median batch-ffmpeg 1)" \
    'BEGIN { printf "batch throughput against two ffmpeg processes: %.2fx (target >= 1.1)\n", f / t }'
