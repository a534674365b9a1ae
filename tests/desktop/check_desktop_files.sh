#!/usr/bin/env bash
# The desktop files as the desktop's own tools read them: the menu entry and
# the AppStream description pass their validators, the template file type
# compiles into a MIME database in which a "*.tessaly.json" file is a
# template (and still JSON), every icon has its folder's size, and the
# manual page is a compressed page made from the program's help.
# Usage: check_desktop_files.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail

src=$1
build=$2
version=$3
id=io.github.tessaly.Tessaly
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# desktop-file-validate exits 0 on some errors; any word from it is a fault.
out=$(desktop-file-validate "$src/desktop/$id.desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Exec=tessaly %F' "$src/desktop/$id.desktop" || fail "Exec is not 'tessaly %F'"
grep -qx "Icon=$id" "$src/desktop/$id.desktop" || fail "Icon is not $id"
grep -q '^MimeType=application/x-tessaly-watermark;' "$src/desktop/$id.desktop" ||
    fail "the menu entry does not open templates"

metainfo="$build/desktop/$id.metainfo.xml"
if ! appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.log" 2>&1 ||
    grep -q '^[EW]:' "$tmp/appstream.log"; then
    fail "appstreamcli: $(cat "$tmp/appstream.log")"
fi
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$metainfo" ||
    fail "the metainfo's release is not $version"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"

xmllint --noout "$src/desktop/tessaly-template.xml" || fail "the MIME XML is not well formed"
mkdir -p "$tmp/share/mime/packages"
cp "$src/desktop/tessaly-template.xml" "$tmp/share/mime/packages/$id.xml"
XDG_DATA_HOME="$tmp/share" update-mime-database "$tmp/share/mime" || fail "update-mime-database failed"
grep -qx '60:application/x-tessaly-watermark:\*\.tessaly\.json' "$tmp/share/mime/globs2" ||
    fail "no weighted glob for *.tessaly.json"
grep -qx 'application/x-tessaly-watermark application/json' "$tmp/share/mime/subclasses" ||
    fail "a template is not JSON"
# The lookup a file manager makes, beside a plain JSON file.
printf '{"format": "tessaly-watermark", "version": 1}\n' >"$tmp/logo.tessaly.json"
printf '{}\n' >"$tmp/other.json"
type_of() {
    XDG_DATA_HOME="$tmp/share" gio info -a standard::content-type "$1" |
        sed -n 's/^ *standard::content-type: //p'
}
[ "$(type_of "$tmp/logo.tessaly.json")" = application/x-tessaly-watermark ] ||
    fail "logo.tessaly.json is $(type_of "$tmp/logo.tessaly.json")"
[ "$(type_of "$tmp/other.json")" = application/json ] ||
    fail "other.json is $(type_of "$tmp/other.json")"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 24 32 48 64 128 256; do
    png="$src/desktop/icons/$size/$id.png"
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w $h" = "$size $size" ] || fail "$png is ${w}x${h}"
done
xmllint --noout "$src/desktop/icons/$id.svg" || fail "the scalable icon is not well formed"

manual="$build/desktop/tessaly.1.gz"
if gzip -dc "$manual" >"$tmp/tessaly.1" 2>/dev/null; then
    grep -q '^\.TH TESSALY "1"' "$tmp/tessaly.1" || fail "the manual page has no title line"
    grep -q 'version' "$tmp/tessaly.1" || fail "the manual page does not list --version"
else
    fail "no manual page at $manual (is help2man installed?)"
fi

exit "$failed"
