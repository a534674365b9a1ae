#!/usr/bin/env bash
# Lists the tracked C++ files whose layout differs from .clang-format and
# fails when there is any. Changes nothing: `clang-format -i FILE` (or
# `git clang-format` for the lines of a change) puts a file right.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null; then
    echo "check_format: $formatter not found (Debian package clang-format)" >&2
    exit 2
fi

differ=()
while IFS= read -r -d '' file; do
    "$formatter" --dry-run --Werror "$file" >/dev/null 2>&1 || differ+=("$file")
done < <(git ls-files -z '*.cpp' '*.h')

if ((${#differ[@]})); then
    printf '%s\n' "${differ[@]}"
    echo "check_format: ${#differ[@]} file(s) differ from .clang-format" >&2
    exit 1
fi
echo "check_format: every tracked C++ file is formatted"
