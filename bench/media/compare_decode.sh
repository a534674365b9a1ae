#!/bin/sh
# Decoding speed of the media layer beside the ffmpeg command-line tool on
# the same 1080p H.264 file.
# usage: compare_decode.sh [path/to/media_bench] [video]
set -eu
bench=${1:-build/release/bin/media_bench}
video=${2:-/tmp/tessaly-bench-1080p.mp4}

if [ ! -s "$video" ]; then
    ffmpeg -v error -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=10 \
        -c:v libx264 -pix_fmt yuv420p "$video.part.mp4"
    mv "$video.part.mp4" "$video"
fi

echo "== media layer (Decoder): decode, and decode + copy to 32-bit QImage"
TESSALY_BENCH_VIDEO=$video "$bench" --benchmark_counters_tabular=true

echo "== ffmpeg -benchmark -i $video -f null - (decode only)"
out=$(ffmpeg -hide_banner -nostats -benchmark -i "$video" -f null - 2>&1)
frames=$(ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=nb_read_packets -of csv=p=0 "$video")
rtime=$(printf '%s\n' "$out" | sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p' | tail -n 1)
printf '%s\n' "$out" | grep '^bench:' || true
awk -v f="$frames" -v t="$rtime" 'BEGIN { printf "ffmpeg: %d frames in %.3f s = %.1f fps\n", f, t, f / t }'
