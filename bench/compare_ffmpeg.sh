#!/bin/bash
# Conversion speed of tessaly-batch beside the ffmpeg command-line tool on
# the same 12 s 1920x1080 30 fps H.264 + AAC clip.
#
# x264 section, MP4 with libx264 at the same preset and rate control:
#   (a) tessaly-batch, no watermark        (c) ffmpeg, plain transcode
#   (b) tessaly-batch, the watermark       (d) ffmpeg, drawtext + overlay + drawbox
#   (t) tessaly-batch, the tiled watermark (peak resident memory)
#   watermark = a 48 px text with shadow, a 400x200 PNG logo with alpha and
#   a filled rectangle; tiled = "CONFIDENTIAL" tiled and turned 30 degrees
#   over the logo tiled and turned, both static.
# avi section, the program's default output (AVI, MPEG-4 video, MP3 sound):
#   (A) plain  (B) watermark  (E) brightness, contrast, saturation, blur 2
#   (T) tiled watermark, all by tessaly-batch; (C) (D) (F) the same by ffmpeg
#   (F: eq + boxblur); (N) ffmpeg decoding alone, for the 2-core limit.
# batch section: 16 clips of 4 s at 1280x720 with the watermark,
#   (J) tessaly-batch --jobs 2 against (K) two ffmpeg processes at a time.
#
# Each section runs ROUNDS times (3 unless set), its runs in a new random
# order each round, since on a shared machine a fixed order favours some
# places in it. Prints each run as it ends, then per run the medians of wall
# and CPU seconds with frames/s and the peak resident memory, and the ratios
# of frames/s (higher is better for the first name).
# usage: compare_ffmpeg.sh [path/to/tessaly-batch] [work folder]
# SECTIONS="x264 avi batch" (the default) chooses what runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
batch=${1:-$root/build/release/bin/tessaly-batch}
work=${2:-/tmp/tessaly-compare}
sections=${SECTIONS:-x264 avi batch}
rounds=${ROUNDS:-3}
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
# The work folder becomes the current one: a relative path to the program
# must still name the same file.
batch=$(realpath "$batch")

mkdir -p "$work"
cd "$work"

# make_clip NAME SIZE SECONDS: an H.264 + AAC test clip, made once.
make_clip() {
    if [ ! -s "$1" ]; then
        ffmpeg -v error -y -f lavfi -i "testsrc2=s=$2:r=30:d=$3" -f lavfi -i "sine=f=440:d=$3" \
            -c:v libx264 -preset fast -b:v 8M -pix_fmt yuv420p -c:a aac -b:a 128k "$1.part.mp4"
        mv "$1.part.mp4" "$1"
    fi
}
make_clip clip-1080p30.mp4 1920x1080 12
clip=$work/clip-1080p30.mp4
if [ ! -s logo.png ]; then
    # A round badge: opaque in the middle, see-through around it.
    ffmpeg -v error -y -f lavfi -i nullsrc=s=400x200,format=rgba \
        -vf "geq=r='40+X/3':g='90+Y/2':b='200':a='if(lt(hypot((X-200)/2,Y-100),90),255,96)'" \
        -frames:v 1 logo.png
fi

# watermark_template W H: the text, logo and rectangle (the rectangle's
# points are pixels, so they follow the frame size).
watermark_template() {
    local x0=$(($1 * 100 / 1920)) y0=$(($2 * 900 / 1080)) x1=$(($1 * 500 / 1920))
    local y1=$(($2 * 1000 / 1080))
    cat <<EOF
{"format": "tessaly-watermark", "version": 1, "effects": {},
 "layers": [
  {"kind": "text", "Enabled": 1, "Lines": ["Tessaly Studio"],
   "state": {"PosX": 0.06, "PosY": 0.1, "FontName": "Liberation Sans", "Bold": 1,
             "FontSize": 48, "TextColor": "#FFFFFF", "Opacity": 255,
             "ShadowEnabled": 1, "ShadowColor": "#000000", "ShadowDistance": 3}},
  {"kind": "image", "Enabled": 1, "FileName": "logo.png",
   "state": {"PosX": 0.7, "PosY": 0.7, "WidthPercent": 100, "Opacity": 255}},
  {"kind": "shape", "Enabled": 1, "ShapeKind": 2,
   "state": {"Points": [[$x0, $y0], [$x1, $y1]], "Filled": 1, "FillColor": "#C02020",
             "LineColor": "#C02020", "LineWidth": 2, "Opacity": 255}}
 ]}
EOF
}
watermark_template 1920 1080 >watermark.tessaly.json
watermark_template 1280 720 >watermark-720p.tessaly.json
cat >tiled.tessaly.json <<EOF
{"format": "tessaly-watermark", "version": 1, "effects": {},
 "layers": [
  {"kind": "text", "Enabled": 1, "Lines": ["CONFIDENTIAL"],
   "state": {"PosX": 10, "PosY": 20, "FontName": "Liberation Sans", "Bold": 1,
             "FontSize": 40, "TextColor": "#FFFFFF", "Opacity": 110,
             "Angle": 30, "AngleSlider": 30, "TileMode": 1, "TileSpacing": 30}},
  {"kind": "image", "Enabled": 1, "FileName": "logo.png",
   "state": {"PosX": 0, "PosY": 0, "WidthPercent": 50, "HeightPercent": 50, "Opacity": 90,
             "Angle": 30, "AngleSlider": 30, "TileMode": 1, "TileSpacing": 40}}
 ]}
EOF
cat >effects.tessaly.json <<EOF
{"format": "tessaly-watermark", "version": 1,
 "effects": {"Brightness": 30, "Contrast": 40, "Saturation": 60, "Blur": 2}, "layers": []}
EOF

# measure NAME FRAMES COMMAND...: one run's wall and CPU seconds and peak
# resident memory, added to the run's lists.
declare -A walls cpus rsss count fps wall cpu rss
measure() {
    local name=$1
    count[$name]=$2
    shift 2
    rm -rf "out-$name"
    mkdir "out-$name"
    local start end w c m
    start=$(date +%s.%N)
    /usr/bin/time -f '%U %S %M' -o "time-$name.txt" "$@" >/dev/null 2>"log-$name.txt"
    end=$(date +%s.%N)
    w=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }')
    c=$(awk '{ printf "%.2f", $1 + $2 }' "time-$name.txt")
    m=$(awk '{ printf "%.0f", $3 / 1024 }' "time-$name.txt")
    walls[$name]+="$w "
    cpus[$name]+="$c "
    rsss[$name]+="$m "
    printf '  %s: %6.2f s wall %6.2f s CPU %5s MB\n' "$name" "$w" "$c" "$m"
}
median() {
    tr ' ' '\n' <<<"$1" | grep . | sort -g |
        awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# repeat SECTION NAME...: ROUNDS rounds of the named runs of SECTION (its
# function runs one by name), shuffled each round; then each run's medians.
repeat() {
    local section=$1 name r
    shift
    for ((r = 1; r <= rounds; r++)); do
        echo " round $r of $rounds"
        for name in $(printf '%s\n' "$@" | shuf); do "$section" "$name"; done
    done
    for name in "$@"; do
        wall[$name]=$(median "${walls[$name]}")
        cpu[$name]=$(median "${cpus[$name]}")
        rss[$name]=$(tr ' ' '\n' <<<"${rsss[$name]}" | sort -g | tail -1)
        fps[$name]=$(awk -v f="${count[$name]}" -v w="${wall[$name]}" 'BEGIN { printf "%.2f", f / w }')
        local files
        files=$(find "out-$name" -type f | wc -l)
        printf '(%s) %6.2f s wall %6.2f s CPU %7.2f frames/s %5s MB resident  %s file(s)\n' "$name" \
            "${wall[$name]}" "${cpu[$name]}" "${fps[$name]}" "${rss[$name]}" "$files"
    done
}
# An awk function: sorts r[1..k] in place and returns its median.
sorted_median='function sorted_median(r, k,   i, j, v) {
    for (i = 2; i <= k; i++) {
        v = r[i]
        for (j = i - 1; j >= 1 && r[j] > v; j--) r[j + 1] = r[j]
        r[j + 1] = v
    }
    return k % 2 ? r[(k + 1) / 2] : (r[k / 2] + r[k / 2 + 1]) / 2
}
'
# ratio A B TARGET: frames/s of run A over run B, taken in each round (the
# two ran minutes apart at most, while the machine's speed may drift over a
# section) and the median of the rounds, with their range.
ratio() {
    awk -v wa="${walls[$1]}" -v wb="${walls[$2]}" -v fa="${count[$1]}" -v fb="${count[$2]}" \
        -v n="$1/$2" -v t="$3" "$sorted_median"'BEGIN {
        k = split(wa, a, " "); split(wb, b, " ")
        for (i = 1; i <= k; i++) r[i] = (fa / a[i]) / (fb / b[i])
        m = sorted_median(r, k)
        printf "%-4s = %.3f (target %s; rounds %.3f to %.3f)\n", n, m, t, r[1], r[k] }'
}

frames=$(ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=nb_read_packets -of csv=p=0 "$clip")
keep=(--resolution keep --frame-rate keep --video-bitrate "$vbitrate" --audio-bitrate 128
    --sample-rate 48000 --channels stereo)
echo "program: $batch"
echo "clip: $clip ($frames frames), $vbitrate kbit/s video, 128 kbit/s sound; $rounds rounds"
graph="[0:v]drawtext=fontfile='$font':text='Tessaly Studio':fontsize=48:fontcolor=white"
graph+=":shadowcolor=black:shadowx=3:shadowy=3:x=115:y=108,"
graph+="drawbox=x=100:y=900:w=400:h=100:color=0xC02020@1:t=fill[base];"
graph+="[base][1:v]overlay=x=1144:y=656:format=auto[v]"

if [[ " $sections " == *" x264 "* ]]; then
    echo "== MP4, x264 preset $preset ($x264)"
    tessaly=("$batch" convert --format MP4 --video-encoder H264 --audio-encoder AAC "${keep[@]}")
    audio=(-c:a aac -b:a 128k -ar 48000 -ac 2)
    video=(-c:v libx264 -preset "$preset" -x264-params "$x264" -b:v "${vbitrate}k")
    x264_run() {
        case $1 in
        a) measure a "$frames" "${tessaly[@]}" --to out-a "$clip" ;;
        b) measure b "$frames" "${tessaly[@]}" --to out-b --watermark watermark.tessaly.json "$clip" ;;
        t) measure t "$frames" "${tessaly[@]}" --to out-t --watermark tiled.tessaly.json "$clip" ;;
        c) measure c "$frames" ffmpeg -v error -y -i "$clip" "${video[@]}" "${audio[@]}" out-c/plain.mp4 ;;
        d) measure d "$frames" ffmpeg -v error -y -i "$clip" -i logo.png -filter_complex "$graph" \
            -map '[v]' -map 0:a "${video[@]}" "${audio[@]}" out-d/watermarked.mp4 ;;
        esac
    }
    repeat x264_run a b t c d
    ratio b a ">= 0.90"
    ratio b d ">= 1.00"
    echo "peak resident memory: watermark ${rss[b]} MB, tiled ${rss[t]} MB (target <= 400)"
fi

if [[ " $sections " == *" avi "* ]]; then
    echo "== AVI, MPEG-4 + MP3 (the default output)"
    tessaly=("$batch" convert --format AVI --video-encoder MPEG4 --audio-encoder MP3 "${keep[@]}")
    audio=(-c:a libmp3lame -b:a 128k -ar 48000 -ac 2)
    video=(-c:v mpeg4 -b:v "${vbitrate}k")
    avi_run() {
        case $1 in
        A) measure A "$frames" "${tessaly[@]}" --to out-A "$clip" ;;
        B) measure B "$frames" "${tessaly[@]}" --to out-B --watermark watermark.tessaly.json "$clip" ;;
        E) measure E "$frames" "${tessaly[@]}" --to out-E --watermark effects.tessaly.json "$clip" ;;
        T) measure T "$frames" "${tessaly[@]}" --to out-T --watermark tiled.tessaly.json "$clip" ;;
        N) measure N "$frames" ffmpeg -v error -y -i "$clip" -f null - ;;
        C) measure C "$frames" ffmpeg -v error -y -i "$clip" "${video[@]}" "${audio[@]}" out-C/plain.avi ;;
        D) measure D "$frames" ffmpeg -v error -y -i "$clip" -i logo.png -filter_complex "$graph" \
            -map '[v]' -map 0:a "${video[@]}" "${audio[@]}" out-D/watermarked.avi ;;
        F) measure F "$frames" ffmpeg -v error -y -i "$clip" \
            -vf "eq=brightness=0.12:contrast=1.15:saturation=1.25,boxblur=2" \
            "${video[@]}" "${audio[@]}" out-F/effects.avi ;;
        esac
    }
    repeat avi_run A B E T N C D F
    ratio B A ">= 0.95"
    ratio B D ">= 1.15"
    ratio E A ">= 0.70"
    ratio E F ">= 1.5"
    ratio T A ">= 0.60"
    # What two cores can do at best: ffmpeg's own decoding plus encoding
    # (its plain transcode's CPU seconds) spread evenly over both; A against
    # it in each round, and the median of the rounds.
    awk -v c="${cpu[C]}" -v n="${cpu[N]}" -v w="${wall[A]}" -v wa="${walls[A]}" \
        -v cs="${cpus[C]}" "$sorted_median"'BEGIN {
        k = split(wa, a, " "); split(cs, cc, " ")
        for (i = 1; i <= k; i++) r[i] = (a[i] / (cc[i] / 2) - 1) * 100
        m = sorted_median(r, k)
        printf "2-core limit = (decode %.2f + encode %.2f) / 2 = %.2f s; A takes %.2f s (medians); per round %+.1f %% (target <= +10 %%; rounds %+.1f to %+.1f)\n",
            n, c - n, c / 2, w, m, r[1], r[k] }'
fi

if [[ " $sections " == *" batch "* ]]; then
    echo "== 16 clips of 4 s at 1280x720, the watermark, two at a time"
    mkdir -p short
    for n in $(seq -w 1 16); do make_clip "short/clip$n.mp4" 1280x720 4; done
    short_frames=$((16 * 120))
    graph720="[0:v]drawtext=fontfile='$font':text='Tessaly Studio':fontsize=48:fontcolor=white"
    graph720+=":shadowcolor=black:shadowx=3:shadowy=3:x=77:y=72,"
    graph720+="drawbox=x=66:y=600:w=266:h=66:color=0xC02020@1:t=fill[base];"
    graph720+="[base][1:v]overlay=x=896:y=504:format=auto[v]"
    export graph720
    batch_run() {
        case $1 in
        J) measure J "$short_frames" "$batch" convert --format AVI --video-encoder MPEG4 \
            --audio-encoder MP3 "${keep[@]}" --jobs 2 --to out-J --watermark watermark-720p.tessaly.json short ;;
        K) measure K "$short_frames" bash -c 'ls short/*.mp4 | xargs -P 2 -I{} sh -c '\''ffmpeg -v error -y \
            -i "$1" -i logo.png -filter_complex "$graph720" -map "[v]" -map 0:a -c:v mpeg4 \
            -b:v 8000k -c:a libmp3lame -b:a 128k -ar 48000 -ac 2 "out-K/$(basename "$1" .mp4).avi"'\'' _ {}' ;;
        esac
    }
    repeat batch_run J K
    ratio J K ">= 1.10"
fi
