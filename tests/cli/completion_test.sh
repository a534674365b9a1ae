#!/usr/bin/env bash
# The bash completion of tessaly-batch: sourced into bash, called as bash
# calls it (COMP_WORDS split at ':' and '=' as bash splits them), its
# COMPREPLY compared; and its options checked against `--help`.
# Usage: completion_test.sh COMPLETION_FILE TESSALY_BATCH
set -uo pipefail

completion=$1
batch=$(realpath "$2")
failures=0

# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir outA outB marks
touch clip.mp4 clip2.mov mark.tessaly.json other.json marks/x.tessaly.json

# Completes the last of the given words; prints the replies, sorted.
replies() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _tessaly_batch
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# check NAME EXPECTED WORDS...: EXPECTED is the replies, space-separated.
check() {
    local name=$1 expected=$2
    shift 2
    local got
    got=$(replies "$@" | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$expected" ]]; then
        echo "FAIL $name: words (${*}) gave [$got], expected [$expected]"
        failures=$((failures + 1))
    fi
}

check "commands" "--help --version -h convert probe render" tessaly-batch ""
check "command prefix" "convert" tessaly-batch co
check "option prefix" "--shard" tessaly-batch convert --sh
check "format values" "MKV MOV MP4 MPG" tessaly-batch convert --format M
check "value after =" "MKV MOV MP4 MPG" tessaly-batch convert --format = M
check "aspect after its colon" "9" tessaly-batch convert --aspect 16 :
check "aspect values" "Auto" tessaly-batch convert --aspect A
check "destination folders" "outA outB" tessaly-batch convert --to o
check "destination after =" "outA outB" tessaly-batch convert --to = o
check "templates and folders" "mark.tessaly.json marks" tessaly-batch convert --watermark ma
check "priority" "Lower Lowest" tessaly-batch convert --priority Lo
check "flag takes no value" "clip.mp4 clip2.mov" tessaly-batch convert --beside-source cl
check "inputs" "clip.mp4 clip2.mov" tessaly-batch convert --format MP4 cl
check "nothing after --" "" tessaly-batch convert -- --f
check "report file" "clip.mp4 clip2.mov" tessaly-batch convert --report cl
check "shard number" "1/ 10/ 11/ 12/ 13/ 14/ 15/" tessaly-batch convert --shard 1
check "shard count" "3/10 3/11 3/12 3/13 3/14 3/15 3/16 3/17 3/18 3/19" tessaly-batch convert --shard 3/1
check "shard after =" "0/1 0/10 0/11 0/12 0/13 0/14 0/15 0/16" tessaly-batch convert --shard = 0/1
check "probe inputs" "clip.mp4 clip2.mov" tessaly-batch probe cl
check "render options" "-- --at --watermark" tessaly-batch render --
check "render time" "" tessaly-batch render --at 1
check "render template" "mark.tessaly.json marks" tessaly-batch render --watermark ma
check "render output" "clip.mp4 clip2.mov" tessaly-batch render -o cl

# --jobs offers 1 up to the number of processors.
jobs=$(replies tessaly-batch convert --jobs "" | sort -n | tr '\n' ' ' | sed 's/ $//')
if [[ $jobs != "$(seq -s ' ' 1 "$(nproc)")" ]]; then
    echo "FAIL jobs: [$jobs]"
    failures=$((failures + 1))
fi

# Every option `--help` names is offered somewhere, and every option offered
# is in `--help`.
help=$("$batch" --help) || {
    echo "FAIL --help exits with $?"
    failures=$((failures + 1))
}
documented=$(grep -oE -- '(^|[ |[])--?[a-z][a-z-]*' <<<"$help" | sed 's/^[ |[]//' | sort -u)
offered=$({
    replies tessaly-batch ""
    replies tessaly-batch convert -
    replies tessaly-batch render -
} | grep -e '^-' | grep -v '^--$' | sort -u)
if [[ $documented != "$offered" ]]; then
    echo "FAIL options of --help and of the completion differ:"
    diff <(echo "$documented") <(echo "$offered")
    failures=$((failures + 1))
fi

# Installed under this name, bash-completion loads it for the command.
[[ $(complete -p tessaly-batch) == *"-F _tessaly_batch tessaly-batch" ]] || {
    echo "FAIL not registered for tessaly-batch"
    failures=$((failures + 1))
}

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "all passed"
