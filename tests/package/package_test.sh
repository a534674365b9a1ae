#!/usr/bin/env bash
# The Debian package of a built tree: made by cpack into a scratch folder,
# its contents and control fields read with dpkg-deb, then unpacked into a
# scratch root whose tessaly-batch probes and converts a small video with the
# old-film effect, finding its data under <root>/usr/share/tessaly/ and
# writing nothing beside itself.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail

build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# The user's folders, so that nothing of the real user's is read or written.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME"

# The tree is built before its tests run, so cpack's own build step finds
# nothing to do; fast compression for a sanitizer tree's programs.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL cpack"
    exit 1
fi

deb=$work/out/tessaly_${version}_$(dpkg --print-architecture).deb
if [[ ! -f $deb ]]; then
    ls -l "$work/out"
    echo "FAIL no $deb"
    exit 1
fi

# Control fields: the package's name and version, its section, and the
# libraries dpkg-shlibdeps found in the programs.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tessaly ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == video ]] || fail "Section: $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ $(field Description) == *$'\n'* ]] || fail "no long description"
depends=$(field Depends)
for library in libavcodec libavformat libswscale libswresample libqt6core6 libqt6gui6 \
    libqt6widgets6 libsdl2 libsodium; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I"

# Contents: the three programs and nothing else in bin, the data, the manual
# pages, the completion and the desktop files; nothing of the tests, benchmarks or test libraries.
listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
mapfile -t files <<<"$listing"
for wanted in ./usr/bin/tessaly ./usr/bin/tessaly-batch ./usr/bin/tessaly-upgrade \
    ./usr/share/tessaly/Data/oldfilm.dat ./usr/share/tessaly/Complete.wav \
    ./usr/share/man/man1/tessaly-batch.1.gz ./usr/share/man/man1/tessaly.1.gz \
    ./usr/share/bash-completion/completions/tessaly-batch \
    ./usr/share/applications/io.github.tessaly.Tessaly.desktop \
    ./usr/share/metainfo/io.github.tessaly.Tessaly.metainfo.xml \
    ./usr/share/mime/packages/io.github.tessaly.Tessaly.xml \
    ./usr/share/icons/hicolor/scalable/apps/io.github.tessaly.Tessaly.svg \
    ./usr/share/icons/hicolor/256x256/apps/io.github.tessaly.Tessaly.png; do
    grep -qxF -- "$wanted" <<<"$listing" || fail "missing $wanted"
done
grep -q '^\./usr/share/tessaly/Example/Love/' <<<"$listing" ||
    fail "missing the example pictures"
for file in "${files[@]}"; do
    case $file in
    ./usr/bin/tessaly | ./usr/bin/tessaly-batch | ./usr/bin/tessaly-upgrade) ;;
    ./usr/share/tessaly/* | ./usr/share/man/man1/* | ./usr/share/bash-completion/completions/*) ;;
    ./usr/share/applications/* | ./usr/share/metainfo/* | ./usr/share/icons/* | ./usr/share/mime/* | \
        ./usr/share/pixmaps/*) ;; # the desktop integration
    *) fail "unexpected file $file" ;;
    esac
done

root=$work/root
dpkg-deb -x "$deb" "$root"
manual=$(zcat "$root/usr/share/man/man1/tessaly-batch.1.gz")
[[ $manual == *'.TH TESSALY-BATCH'*'\-\-shard'* ]] || fail "manual page"

batch=$root/usr/bin/tessaly-batch
[[ $("$batch" --version) == "tessaly-batch $version" ]] || fail "--version: $("$batch" --version)"

mkdir -p "$work/in" "$work/videos"
ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=10 -f lavfi \
    -i sine=frequency=440:sample_rate=44100 -t 1 -c:v mpeg4 -c:a aac "$work/in/clip.mp4"

probe=$("$batch" probe "$work/in/clip.mp4") || fail "probe exited with $?"
[[ $probe == *'"Width":160'* && $probe == *'"Height":120'* ]] || fail "probe: $probe"

# The old-film effect reads its grain clip from the data folder; without
# it the command warns and draws without grain.
cat >"$work/aged.tessaly.json" <<'EOF'
{"format": "tessaly-watermark", "version": 1, "effects": {"OldFilm": 10}, "layers": [
 {"kind": "shape", "ShapeKind": 2, "state": {"Points": [[10, 10], [60, 40]], "Filled": 1,
  "FillColor": "#00FF00", "LineColor": "#00FF00", "LineWidth": 1}, "keyframes": []}]}
EOF
if ! "$batch" convert --watermark "$work/aged.tessaly.json" --format MP4 --to "$work/videos" \
    "$work/in/clip.mp4" >"$work/convert.out" 2>"$work/convert.err"; then
    cat "$work/convert.err"
    fail "convert"
fi
grep -q "oldfilm" "$work/convert.err" && fail "grain clip not found: $(cat "$work/convert.err")"
output=$(cat "$work/convert.out")
[[ -f $output ]] || fail "no output file: $output"
streams=$(ffprobe -v error -show_entries stream=codec_type,width,height -of csv=p=0 "$output" |
    sort | tr '\n' ' ')
[[ $streams == "audio video,160,120 " || $streams == "audio,, video,160,120 " ]] ||
    fail "output streams: $streams"

# An installed program keeps its settings in the user's folders.
[[ $(ls -A "$root/usr/bin" | tr '\n' ' ') == "tessaly tessaly-batch tessaly-upgrade " ]] ||
    fail "written into usr/bin: $(ls -A "$root/usr/bin")"
[[ -z $(find "$root" -name Setup.ini) ]] || fail "a Setup.ini in the unpacked root"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "all passed"
