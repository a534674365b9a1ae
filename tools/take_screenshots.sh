#!/usr/bin/env bash
# Uses the program as a user would, on a private X server with a window
# manager and a panel that holds the tray, and saves the README's screenshots
# into docs/screenshots/. Along the way it checks what a user would see:
# a second start raising the first, a run with pause, resume and hide to
# tray, the converted files playable; then the text editor, and the image
# editor with the picture library (an example chosen, a picture imported),
# then the shape editor (each kind drawn with the mouse, one dropped);
# after each editor the watermark is saved, converted by tessaly-batch and
# compared with the editor's preview at and between its keys.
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
cp -r "$bin/tessaly" "$bin/Data" "$bin/Example" "$bin/Complete.wav" "$prog/"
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

# The editors: $editor is the one open. Each writes the previews it shows
# while not playing into $preview (TESSALY_TEST_PREVIEW_DIR, set when the
# program starts), named by the time the layers were drawn at. Waiting for
# such a file after a click on the timeline also waits until everything
# sent before it has been handled, since the program takes input in order.
ed() {  # x, y inside the editor's client area [, button]
    click "$editor" "$@"
}
ed_drag() {  # x0 y0 x1 y1 [key held]: a drag in five steps inside the editor
    local o step
    read -r -a o <<<"$(origin "$editor")"
    xdotool mousemove $((o[0] + $1)) $((o[1] + $2))
    sleep 0.2
    [ -z "${5:-}" ] || xdotool keydown "$5"
    xdotool mousedown 1
    for step in 1 2 3 4 5; do
        xdotool mousemove $((o[0] + $1 + ($3 - $1) * step / 5)) $((o[1] + $2 + ($4 - $2) * step / 5))
        sleep 0.1
    done
    xdotool mouseup 1
    [ -z "${5:-}" ] || xdotool keyup "$5"
    sleep 0.3
}
wait_file() {  # path: waits up to 30 s for it to appear
    for _ in $(seq 300); do [ -s "$1" ] && return 0; sleep 0.1; done
    return 1
}
# The seconds scale shows 50 columns a second from column 11 of the editor;
# $scale_y is its row in the open editor (the timeline's top + 30).
seek_to() {  # seconds (tenths at most): the playhead there, and the preview drawn
    local us
    us=$(awk -v s="$1" 'BEGIN { printf "%d", s * 1000000 + 0.5 }')
    rm -f "$preview"/*
    ed $((21 + $(awk -v s="$1" 'BEGIN { printf "%d", s * 50 + 0.5 }'))) "$scale_y"
    wait_file "$preview/preview-$us.png" || fail "no preview at $1 s"
}
keep_previews() {  # name, seconds...: the preview at each time as $work/<name>-<seconds>.png
    local name=$1 t
    shift
    for t in "$@"; do
        seek_to "$t"
        cp "$preview"/preview-*.png "$work/$name-$t.png"
    done
}
close_editor() {  # title: closes the editor with Escape; the main window comes back
    xdotool key Escape
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || break
        sleep 0.1
    done
    window '^Tessaly$' >/dev/null || fail "main window not back after the editor"
    sleep 0.5
}
save_watermark() {  # path: File > Save Watermark...
    menu 20 146
    window '^Save Watermark$' >/dev/null || fail "no save dialog"
    type_path "$1"
    wait_file "$1" || fail "the watermark was not saved"
}
convert_into() {  # folder, template: "Concert opening.mp4" converted by tessaly-batch
    mkdir -p "$1"
    "$bin/tessaly-batch" convert --watermark "$2" --format MKV \
        --video-encoder H264 --video-bitrate 20000 --frame-rate keep --to "$1" \
        "$videos/Concert opening.mp4" >/dev/null 2>"$1.log" || fail "convert with $2 failed"
}
psnr() {  # a b: their peak signal-to-noise ratio in dB
    compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }' || true
}
# The output keeps the source's 25 pictures a second: picture n is at n / 25 s.
# Compare at such times only: the preview draws the layers at the playhead's
# time, the output at its picture's. The output carries colour at half the
# resolution (4:2:0), which blurs thin coloured lines and edges such as a
# shape's outline, so the previews are compared as they look after the same.
check_output() {  # converted file, name, times a and b, seconds...
    # Each output picture must be near the preview kept at its time and
    # clearly further from the one at another time (b, or a at b).
    local made=$1 name=$2 a=$3 b=$4 t n same other
    shift 4
    for t in "$@"; do
        ffmpeg -nostdin -v error -y -i "$work/$name-$t.png" -vf format=yuv420p,format=rgb24 \
            "$work/$name-$t-420.png"
    done
    for t in "$@"; do
        n=$(awk -v s="$t" 'BEGIN { printf "%d", s * 25 + 0.5 }')
        ffmpeg -nostdin -v error -y -i "$made" -vf "select=eq(n\,$n)" -frames:v 1 \
            "$work/$name-output-$t.png"
        same=$(psnr "$work/$name-output-$t.png" "$work/$name-$t-420.png")
        other=$(psnr "$work/$name-output-$t.png" "$work/$name-$([ "$t" = "$b" ] && echo "$a" || echo "$b")-420.png")
        say "output at $t s: $same dB from the editor's preview, $other dB from another time"
        [ "$same" -ge 30 ] && [ "$same" -ge $((other + 8)) ] \
            || fail "the output at $t s differs from the editor's preview"
    done
}

# --- the session -------------------------------------------------------------
say "starting the program"
preview=$work/preview
mkdir -p "$preview"
(cd "$prog" && HOME=$work/home TESSALY_TEST_PREVIEW_DIR=$preview ${TESSALY_WRAP:-} ./tessaly \
    >"$work/app.log" 2>&1) &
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

# --- the text editor ---------------------------------------------------------
say "the text editor on a job"
# Without a file manager the run's after-done action ends in a notice.
if tips=$(window '^Tips$'); then
    xdotool windowactivate --sync "$tips" key Return
    sleep 0.5
fi
main_client 200 200  # the job "Concert opening.mp4"
main_client 250 23   # the text tool
editor=$(window '^Text Watermark$') || fail "no text editor"
scale_y=574  # the timeline starts at (11, 544), the preview at (11, 30)
type_text() {  # replaces the text box's text
    ed 662 90
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
}
seek_to 0
[ "$(identify -format %wx%h "$preview/preview-0.png")" = 720x576 ] \
    || fail "the editor does not show Concert opening.mp4"

say "two texts, added, styled and dragged"
ed 387 525  # the seconds scale
ed 792 42   # Add
type_text "LIVE AT THE HARBOUR"
ed 799 143  # Font...
style=$(window '^Font$') || fail "no style dialog"
click "$style" 348 21  # the size box
xdotool key ctrl+a
xdotool type --delay 30 "48"
click "$style" 24 51   # bold
click "$style" 30 165  # shadow
click "$style" 308 51  # the text colour
colour=$(window '^Select Colo') || fail "no colour dialog"
click "$colour" 418 343  # HTML
xdotool key ctrl+a
xdotool type --delay 20 "#ffd34d"
xdotool key Return
click "$style" 25 344  # (c)
shot "$style" text-style.png
click "$style" 259 344  # OK
ed 588 436              # placed in the middle
seek_to 0
ed_drag 252 210 252 185  # and dragged up a little
ed 792 42               # Add: a second text in the dialog's font and colour
type_text "Night Owl Records"
ed 643 464              # placed bottom right
seek_to 0

say "keys at two times, one Shift-copied"
ed 355 370              # the second text becomes current
seek_to 1
ed 44 525               # Add key
ed_drag 355 370 205 330
seek_to 3
ed 44 525               # Add key
ed_drag 205 330 300 250
ed_drag 746 197 690 197  # opacity down
seek_to 3
ed_drag 171 590 271 590 shift  # the key at 3 s copied to 5 s
seek_to 5
ed_drag 300 250 180 350

say "a style change cancelled, playback at 15 pictures a second"
ed 799 143
style=$(window '^Font$') || fail "no style dialog"
click "$style" 348 21
xdotool key ctrl+a
xdotool type --delay 30 "96"
click "$style" 30 234  # outline
click "$style" 345 344  # Cancel
ed 1131 494             # Preview Speed
xdotool key Down Down Down Return
ed 32 494               # Play
sleep 2
ed 32 494               # Pause
seek_to 2
shot "$editor" text-editor.png

say "the preview at keys and between them"
keep_previews text 1 2 3 4.4
close_editor '^Text Watermark$'

say "the watermark saved and converted"
save_watermark "$work/Concert.tessaly.json"
for key in 1000000 3000000 5000000; do
    grep -q "\"Time\": $key" "$work/Concert.tessaly.json" || fail "no key at $key us"
done
grep -q '"FontSize": 96' "$work/Concert.tessaly.json" && fail "the cancelled size was kept"
convert_into "$work/made" "$work/Concert.tessaly.json"
check_output "$work/made/Concert opening_(new).mkv" text 3 2 1 2 3 4.4

# --- the image editor and the picture library --------------------------------
say "the image editor on the same job"
main_client 290 23   # the picture tool, on the job still selected
editor=$(window '^Image Watermark$') || fail "no image editor"
scale_y=643  # the timeline starts at (11, 613), the preview at (11, 30)
# The preview shows the 720 x 576 video at 0.625 from (26, 30): frame
# pixel (x, y) is at (26 + x * 5 / 8, 30 + y * 5 / 8) in the editor.
seek_to 0  # on the seconds scale, which the editors share, as the text editor left it
library_window() {  # opens the picture library with Browse...
    ed 744 168
    library=$(window '^Browse$') || fail "no picture library"
    sleep 0.5  # the thumbnails are made one after another in the background
}
lib() {  # x, y inside the library's client area
    click "$library" "$@"
}
library_ok() {  # OK, and the library gone
    lib 769 167
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Browse$' >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the picture library did not close"
}
logo() {  # the current picture the settings remember
    sed -n 's/^logo=//p' "$prog/Setup.ini"
}

say "an animated example chosen in the library"
library_window
lib 789 22   # "Animated"
sleep 0.5
lib 250 81   # its second picture, which starts playing in its cell
sleep 1
shot "$library" image-library.png
library_ok
[[ $(logo) == */Example/Animated/02.gif ]] || fail "the animated picture was not chosen: $(logo)"

say "pictures added, one imported"
ed 797 42    # Add: the animated picture, placed by a random spot
ed 658 477   # top right
ed 797 42    # Add: a second one, on top
convert -size 240x90 xc:none -fill 'rgba(200,30,40,0.85)' \
    -draw 'roundrectangle 2,2 237,87 20,20' -fill white \
    -font DejaVu-Sans-Bold -pointsize 40 -gravity center -annotate +0+0 'ON AIR' \
    "$work/On air.png"
library_window
lib 55 167   # Import...
window '^Load Watermark\.$' >/dev/null || fail "no import dialog"
type_path "$work/On air.png"
wait_file "$prog/Example/User/01.png" || fail "the picture was not imported"
sleep 0.5
library_ok   # the import, the one picture of "User", is selected
[[ $(logo) == */Example/User/01.png ]] || fail "the imported picture was not chosen: $(logo)"

say "dragged, sized and keyed at two times"
ed 598 505   # centred: the frame's middle (360, 288) is on the picture
seek_to 0
ed_drag 251 210 120 300
ed_drag 607 250 615 250  # wider and, locked, taller: 138 %
seek_to 1
ed 45 594    # Add key
seek_to 4
ed 45 594    # Add key
ed_drag 130 300 330 130  # moved up and right
ed_drag 615 250 610 250  # a little smaller
ed_drag 586 342 606 342  # turned
seek_to 4

say "a protection picture tiled and blended"
ed 797 42    # Add
library_window  # it opens on "Protection" with the first picture selected
library_ok
ed 535 395   # General -> Tile
xdotool key Down Return
sleep 0.3
ed_drag 586 395 602 395  # spacing
ed_drag 746 320 690 320  # opacity down
ed 675 423   # Blend
xdotool key Down Down Down Return  # Multiply
sleep 0.3
ed 950 100   # the imported picture's layer, with its keys
seek_to 2.4
shot "$editor" image-editor.png

say "the pictures' preview at keys and between them"
keep_previews image 1 2.4 4
close_editor '^Image Watermark$'

say "the pictures' watermark saved and converted"
save_watermark "$work/Pictures.tessaly.json"
for part in '"Time": 1000000' '"Time": 4000000' '"TileMode": 1' 'Example/User/01.png' \
    'Example/Animated/02.gif' 'Example/Protection/01.png'; do
    grep -qF "$part" "$work/Pictures.tessaly.json" || fail "the saved watermark lacks $part"
done
convert_into "$work/made-pictures" "$work/Pictures.tessaly.json"
check_output "$work/made-pictures/Concert opening_(new).mkv" image 4 1 1 2.4 4

# --- the shape editor --------------------------------------------------------
say "the shape editor on the same job"
main_client 330 23   # the shape tool, on the job still selected
editor=$(window '^Shape$') || fail "no shape editor"
scale_y=489  # the timeline starts at (11, 459), the preview at (11, 30)
seek_to 0
# The preview shows the 720 x 576 video at 361 / 576 from (25.875, 30):
# frame pixel (x, y) is at (25.875 + x * 361 / 576, 30 + y * 361 / 576).
at_frame() {  # frame x, y -> "x y" in the editor's client area
    awk -v x="$1" -v y="$2" 'BEGIN { printf "%d %d", 25.875 + x * 361 / 576 + 0.5, 30 + y * 361 / 576 + 0.5 }'
}
fr() {  # frame x, y [, button]: a click on the preview
    local p
    read -r -a p <<<"$(at_frame "$1" "$2")"
    ed "${p[0]}" "${p[1]}" "${3:-1}"
}
fr_drag() {  # frame x0 y0 x1 y1 [key held]: a drag on the preview
    local a b
    read -r -a a <<<"$(at_frame "$1" "$2")"
    read -r -a b <<<"$(at_frame "$3" "$4")"
    ed_drag "${a[0]}" "${a[1]}" "${b[0]}" "${b[1]}" ${5:+"$5"}
}
set_box() {  # x, y of a spin box, value: typed in
    ed "$1" "$2"
    xdotool key ctrl+a
    xdotool type --delay 30 "$3"
    xdotool key Tab
    sleep 0.3
}

say "four shapes drawn, one cancelled"
ed 517 139                     # a closed line, filled
ed 586 139
ed 841 42                      # Add: the pointer is held to the preview
fr 60 60
fr 250 90
fr 190 250
fr 190 250 3                   # a right click finishes the line
ed 720 93                      # a curve with an arrow
ed 720 128
ed 841 42
fr 420 70
fr 520 40
fr 640 120
fr 560 210
xdotool key Escape             # Esc finishes it too
sleep 0.4
ed 517 192                     # a filled rectangle: two presses
ed 517 218
ed 841 42
fr 80 330
fr 260 450
ed 720 192                     # an ellipse
ed 841 42
fr 430 330
fr 640 480
ed 517 85                      # a line with one point is dropped
ed 841 42
fr 360 530
fr 360 530 3

say "selected, dragged, a point moved, restyled"
fr 155 75                      # on the line's first side: selected, with handles
fr_drag 155 75 195 105         # the line moved by (40, 30)
fr_drag 290 120 330 150        # its second point dragged
set_box 840 257 5              # wider
fr_drag 430 405 490 420 shift  # the ellipse by its left side, kept level with Shift
fr 170 330                     # the rectangle's top side
ed 636 257                     # its line colour
colour=$(window '^Select Colo') || fail "no colour dialog"
click "$colour" 418 343        # HTML
xdotool key ctrl+a
xdotool type --delay 20 "#2050ff"
xdotool key Return
sleep 0.4

say "the rectangle keyed at two times, moved and turned at the second"
seek_to 1
ed 44 440                      # Add key
seek_to 4
ed 44 440
fr_drag 170 330 310 370        # moved right and down
set_box 650 329 2              # the rotation slider counts twice
ed_drag 623 304 643 304        # 45 on the slider: turned by 90
fr 215 120                     # the line selected again, its handles shown
seek_to 2.4
shot "$editor" shape-editor.png

say "the shapes' preview at keys and between them"
fr 700 560                     # nothing there: no handles in the previews
keep_previews shape 1 2.4 4
close_editor '^Shape$'

say "the shapes' watermark saved and converted"
save_watermark "$work/Shapes.tessaly.json"
python3 - "$work/Shapes.tessaly.json" <<'CHECK' || fail "the saved shapes are not the ones drawn"
import json, sys
layers = [l for l in json.load(open(sys.argv[1]))["layers"] if l["kind"] == "shape"]
shapes = {l["ShapeKind"]: l for l in layers}
line, curve, box, ellipse = (shapes[k] for k in range(4))
def near(points, expected):  # a screen pixel covers 1.6 frame pixels of the preview
    return len(points) == len(expected) and all(
        abs(a - b) <= 2 for p, q in zip(points, expected) for a, b in zip(p, q))
checks = {
    "four shapes, one of each kind": len(layers) == 4 and len(shapes) == 4,
    "the line moved and its point dragged":
        near(line["state"]["Points"], [[100, 90], [330, 150], [230, 280]]),
    "the line closed, filled, wider": (line["state"]["Closed"], line["state"]["Filled"],
                                       line["state"]["LineWidth"]) == (1, 1, 5),
    "the curve's four points and arrow": len(curve["state"]["Points"]) == 4
        and curve["state"]["ArrowHead"] == 1,
    # The axis is chosen from the drag's first step on, which goes along y.
    "the ellipse moved level": ellipse["state"]["Points"][0][0] - 430 >= 40
        and abs(ellipse["state"]["Points"][0][1] - 330) <= 5,
    "the rectangle keyed at 1 and 4 s": [k["Time"] for k in box["keyframes"]] == [1000000, 4000000],
    "turned by 90 at the second key": [k["Angle"] for k in box["keyframes"]] == [0, 90],
    "moved at the second key": near(box["keyframes"][1]["Points"], [[220, 370], [400, 490]]),
    "recoloured": box["state"]["LineColor"].upper() == "#2050FF",
}
bad = [what for what, ok in checks.items() if not ok]
if bad:
    sys.exit("\n".join(bad))
CHECK
convert_into "$work/made-shapes" "$work/Shapes.tessaly.json"
check_output "$work/made-shapes/Concert opening_(new).mkv" shape 4 1 1 2.4 4
say "all done: $count files converted, the editors' previews match the output"
