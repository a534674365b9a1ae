#!/usr/bin/env bash
# Signs a release for the update check (see docs/UPDATES.md).
#
#   tools/sign_release.sh --new-key KEY.pem      make a key pair, print the public key
#   tools/sign_release.sh --public-key KEY.pem   print the public key (base64, for UpdateKey)
#   tools/sign_release.sh [--valid-days N] KEY.pem RELEASE   write RELEASE/SHA256SUMS, signed
#
# RELEASE holds the manifest "up.txt" and, under "files/", every file of the
# update at its path relative to the program folder ("files/bin/new.exe").
# The list carries the release time (now, UTC), an expiry N days later
# (default 90; sign again before then) and every file's size.
# Needs the openssl command (Ed25519 needs OpenSSL 1.1.1 or later).
set -euo pipefail

die() {
    echo "sign_release: $*" >&2
    exit 1
}

usage() {
    sed -n '4,6s/^#  *//p' "$0" >&2
    exit 2
}

# The raw 32-byte Ed25519 public key is the end of its DER form.
public_key() {
    openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64
}

case "${1:-}" in
--new-key)
    [ $# -eq 2 ] || usage
    [ ! -e "$2" ] || die "$2 exists; not overwriting a key"
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$2")
    public_key "$2"
    exit 0
    ;;
--public-key)
    [ $# -eq 2 ] || usage
    public_key "$2"
    exit 0
    ;;
esac
valid_days=90
if [ "${1:-}" = --valid-days ]; then
    [ $# -ge 2 ] && [[ $2 =~ ^[1-9][0-9]{0,4}$ ]] || die "--valid-days needs a number of days"
    valid_days=$2
    shift 2
fi
[ $# -eq 2 ] || usage
key=$1
release=$2
[ -f "$key" ] || die "no key file $key"
[ -f "$release/up.txt" ] || die "no $release/up.txt"
[ -d "$release/files" ] || die "no $release/files folder"

# sha256sum marks names holding a backslash or a line break with a leading
# backslash; the program reads names as they are, so such names are refused.
odd=$(cd "$release/files" && find . -type f \( -name '*\\*' -o -name $'*\n*'  \) -print -quit)
[ -z "$odd" ] || die "file name with a backslash or line break: $odd"

now=$(date -u +%s)
utc() { date -u -d "@$1" +%Y-%m-%dT%H:%M:%SZ; }

# "# size BYTES NAME" for up.txt and every file, in the order of the digests.
sizes() {
    printf '# size %s up.txt\n' "$(stat -c %s "$release/up.txt")"
    (cd "$release/files" && find . -type f -print0 | LC_ALL=C sort -z |
        while IFS= read -r -d '' f; do printf '# size %s %s\n' "$(stat -c %s "$f")" "${f#./}"; done)
}

sums=$release/SHA256SUMS
{
    (cd "$release" && sha256sum up.txt)
    (cd "$release/files" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum |
        sed 's#  \./#  #')
    echo "# release $(utc "$now")"
    echo "# expires $(utc $((now + valid_days * 86400)))"
    sizes
} >"$sums.tmp"
mv "$sums.tmp" "$sums"

openssl pkeyutl -sign -inkey "$key" -rawin -in "$sums" -out "$sums.sig"
# Check the signature with the public half before anything is published.
pub=$(mktemp)
trap 'rm -f "$pub"' EXIT
openssl pkey -in "$key" -pubout -out "$pub"
openssl pkeyutl -verify -pubin -inkey "$pub" -rawin -in "$sums" -sigfile "$sums.sig" >/dev/null ||
    die "the signature does not verify"

echo "signed $(grep -c -v '^#' "$sums") entries, valid until $(utc $((now + valid_days * 86400)));" \
    "public key $(public_key "$key")"
echo "publish $sums and $sums.sig beside up.txt in /update/pro/"
