#!/usr/bin/env bash
# Uses the program as a user would, on a private X server with a window
# manager and a panel that holds the tray, and saves the README's screenshots
# into docs/screenshots/. Along the way it checks what a user would see:
# a second start raising the first, a run with pause, resume and hide to
# tray, the converted files playable.
#
#   tools/take_screenshots.sh [BIN_DIR]     (default build/release/bin)
#
# Needs xdotool, openbox and tint2 (installed when missing, as root).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$repo/build/release/bin}" && pwd)
out=$repo/docs/screenshots
mkdir -p "$out"
work=$(mktemp -d /tmp/tessaly-shots.XXXXXX)
display=:$((80 + RANDOM % 100))
export DISPLAY=$display

need=()
for tool in xdotool:xdotool openbox:openbox tint2:tint2 Xvfb:xvfb import:imagemagick; do
    command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
if [ ${#need[@]} -gt 0 ]; then
    apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -n "${failed:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

say() { printf '== %s\n' "$*"; }
fail() {
    printf 'FAILED: %s (kept %s)\n' "$*" "$work" >&2
    failed=1
    import -window root /tmp/tessaly-shots-failure.png 2>/dev/null || true
    cp "$work/app.log" /tmp/tessaly-shots-app.log 2>/dev/null || true
    exit 1
}

# --- the desktop -------------------------------------------------------------
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
tint2 >/dev/null 2>&1 &
pids+=($!)
sleep 1

# --- a fresh installation and some videos ------------------------------------
prog=$work/Tessaly
videos=$work/Videos
mkdir -p "$prog" "$videos" "$work/home"
cp -r "$bin/tessaly" "$bin/Data" "$bin/Complete.wav" "$prog/"
make_clip() {  # name source tone seconds
    ffmpeg -nostdin -v error -y -f lavfi -i "$2" -f lavfi -i "sine=frequency=$3:sample_rate=44100" \
        -t "$4" -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$videos/$1"
}
say "making videos"
clips=("Harbour at dawn.mp4|testsrc2=size=1280x720:rate=30|440"
       "Studio interview take 3.mp4|smptehdbars=size=1920x1080:rate=25|330"
       "Product teaser.mp4|mandelbrot=size=640x360:rate=30|550"
       "Drone over the valley.mp4|gradients=size=640x480:rate=25:speed=0.05|220"
       "Cooking lesson part 2.mp4|cellauto=size=854x480:rate=30:rule=110,format=yuv420p|660"
       "Concert opening.mp4|rgbtestsrc=size=720x576:rate=25|880"
       "Wedding highlights.mp4|gradients=size=1280x720:rate=30:speed=0.02|300")
for clip in "${clips[@]}"; do
    IFS='|' read -r name source tone <<<"$clip"
    make_clip "$name" "$source" "$tone" 8
done
# The watermark: a text with a shadow and a round badge.
ffmpeg -nostdin -v error -y -f lavfi -i nullsrc=s=400x200,format=rgba \
    -vf "geq=r='40+X/3':g='90+Y/2':b='200':a='if(lt(hypot((X-200)/2,Y-100),90),255,0)'" \
    -frames:v 1 "$work/badge.png"
cat >"$work/Brand.tessaly.json" <<EOF
{"format": "tessaly-watermark", "version": 1, "effects": {},
 "layers": [
  {"kind": "text", "Enabled": 1, "Lines": ["Tessaly Studio"],
   "state": {"PosX": 4, "PosY": 12, "FontName": "Liberation Sans", "Bold": 1,
             "FontSize": 40, "TextColor": "#FFFFFF", "Opacity": 255,
             "ShadowEnabled": 1, "ShadowColor": "#000000", "ShadowDistance": 3}},
  {"kind": "image", "Enabled": 1, "FileName": "$work/badge.png",
   "state": {"PosX": 80, "PosY": 78, "WidthPercent": 60, "Opacity": 220}}
 ]}
EOF

# --- driving helpers ---------------------------------------------------------
window() {  # title regex -> window id, waiting up to 10 s
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
origin() {  # window id -> "x y" of its client area on the screen
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}
click() {  # window id, x, y inside the window's client area [, button]
    local o
    read -r -a o <<<"$(origin "$1")"
    xdotool mousemove $((o[0] + $2)) $((o[1] + $3)) click "${4:-1}"
    sleep 0.4
}
shot() {  # window id, file name: the window with its frame
    import -frame -window "$1" "$out/$2"
    say "saved docs/screenshots/$2"
}
type_path() {  # types a path into the focused file dialog and confirms it
    xdotool type --delay 5 "$1"
    xdotool key Return
    sleep 0.6
}

# The main window's client area is 837 x 520 under its menu bar.
main_client() {  # x, y in client coordinates [, button]
    local h
    h=$(xwininfo -id "$main" | awk '/Height:/ {print $2}')
    click "$main" "$1" $(($2 + h - 520)) "${3:-1}"
}
menu() {  # menu title x, item y (window coordinates of the menu's items)
    click "$main" "$1" 9
    click "$main" $(($1 + 40)) "$2"
}

# --- the session -------------------------------------------------------------
say "starting the program"
(cd "$prog" && HOME=$work/home ${TESSALY_WRAP:-} ./tessaly >"$work/app.log" 2>&1) &
app=$!
pids+=($app)
main=$(window '^Tessaly$') || fail "main window did not appear"
sleep 4  # the splash holds two seconds and fades
xwininfo -id "$main" | grep -q 'Width: 837' || fail "main window is not 837 wide"

say "second start while the first runs"
xdotool windowminimize "$main"
sleep 0.5
(cd "$prog" && HOME=$work/home timeout 10 ./tessaly >/dev/null 2>&1) || fail "second start did not exit cleanly"
sleep 0.5
xwininfo -id "$main" | grep -q 'IsViewable' || fail "second start did not restore the first"
kill -0 "$app" || fail "first instance ended"

say "opening the watermark template"
menu 20 123  # File > Open Watermark...
window '^Open Watermark$' >/dev/null || fail "no template dialog"
type_path "$work/Brand.tessaly.json"

say "adding a folder and scrolling"
menu 20 53  # File > Add Folder
window 'Select Folder' >/dev/null || fail "no folder picker"
type_path "$videos"
xdotool key Return
sleep 3
main_client 200 150  # select the second row
xdotool mousemove_relative 0 40 click 5 click 5
sleep 0.4
main_client 200 150  # a row further down after the scroll

say "playing the selected job, a snapshot"
main_client 459 395  # Play
sleep 2
main_client 459 395  # Pause
sleep 0.3
shot "$main" main-window.png
main_client 541 395  # snapshot (JPEG at first)
ls "$prog"/*.JPG >/dev/null 2>&1 || fail "no snapshot written"

say "the effect window, changed and cancelled"
main_client 370 23
effects=$(window '^Effect$') || fail "no effect window"
sleep 0.5
read -r -a at <<<"$(origin "$effects")"
xdotool mousemove $((at[0] + 322)) $((at[1] + 428)) mousedown 1
for step in 20 40 60 80 100; do
    xdotool mousemove $((at[0] + 322 + step)) $((at[1] + 428))
    sleep 0.05
done
xdotool mouseup 1
click "$effects" 54 467   # Mirror
click "$effects" 52 295   # preview playback
sleep 1
shot "$effects" effect-window.png
click "$effects" 572 520  # Cancel

say "video information from More..."
main_client 368 129
info=$(window '^Video Info$') || fail "no information window"
sleep 0.3
shot "$info" video-info.png
xdotool key Escape

say "options changed and cancelled"
main_client 811 23
options=$(window '^Option$') || fail "no options window"
grep -q 'ThreadMode=3' "$prog/Setup.ini" || fail "priority not Normal at first"
click "$options" 165 112  # priority "Lower"
grep -q 'ThreadMode=2' "$prog/Setup.ini" || fail "priority change not stored"
shot "$options" options.png
click "$options" 418 302  # Cancel
grep -q 'ThreadMode=3' "$prog/Setup.ini" || fail "Cancel did not restore the priority"

say "a run with pause, resume and hide to tray"
main_client 726 487  # Start Watermarking
output=$(window '^Output Process$') || fail "no output window"
click "$output" 504 503  # Start
sleep 1.5
shot "$output" output-window.png
click "$output" 504 503  # Pause
paused=$(ls "$prog" | grep -c '_(new)' || true)
sleep 1.5
[ "$(ls "$prog" | grep -c '_(new)' || true)" = "$paused" ] || fail "files were made while paused"
click "$output" 504 503  # Resume
click "$output" 79 503   # Hide to Tray
sleep 0.5
xdotool search --onlyvisible --name '^Tessaly$' >/dev/null 2>&1 && fail "main window still shown"
# The tray icon sits in the panel's notification area, left of the clock.
xdotool mousemove 1127 785 click 3
sleep 0.5
import -window root /tmp/tessaly-tray-menu.png
xdotool key Down Down Return  # "Pause"
paused=$(ls "$prog" | grep -c '_(new)' || true)
sleep 1.5
[ "$(ls "$prog" | grep -c '_(new)' || true)" = "$paused" ] || fail "tray Pause did not pause"
xdotool mousemove 1127 785 click 3
sleep 0.5
xdotool key Down Down Return  # "Resume"
# The run ends with the default after-done action (open the destination
# folder) and brings the main window back.
for _ in $(seq 120); do
    xdotool search --onlyvisible --name '^Tessaly$' >/dev/null 2>&1 && break
    sleep 0.5
done
xdotool search --onlyvisible --name '^Tessaly$' >/dev/null 2>&1 || fail "main window not restored"

say "checking the converted files"
count=0
for file in "$prog"/*_\(new\).avi; do
    streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$file")
    [[ $streams == *video* ]] \
        || fail "$file has no video"
    count=$((count + 1))
done
[ "$count" = 7 ] || fail "expected 7 converted files, found $count"
say "all done: $count files converted"
