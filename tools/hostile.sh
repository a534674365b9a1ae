#!/usr/bin/env bash
# Hostile-input campaign against tessaly-batch: seeded, time-bounded runs of
# fuzzed templates, damaged media, two conversions into one folder, a full
# disk, signals, odd names, non-regular files and every format x encoder
# choice, each classified as crash, hang, lie or overwrite. Not part of CI.
#
#   tools/hostile.sh [--seed N] [--minutes M] [--work DIR] [--keep]
#                    [--case ID]... [--family NAME]... [TESSALY_BATCH]
#
# TESSALY_BATCH defaults to build/test/bin/tessaly-batch of this checkout
# (the sanitizer tree); any build tree's binary may be given, relative paths
# too. Prints a table (family, cases, crashes, hangs, lies, overwrites) and
# every failing case with the command that reproduces it; the same seed
# gives the same cases, and `--case ID` reruns one. Exit status: 0 when every
# column but cases is zero, 1 when not, 2 when the campaign could not run.
# `tools/hostile.sh --help` tells every option.
#
# Needs python3 and the ffmpeg command-line tools (ffmpeg, ffprobe):
#   apt-get install python3 ffmpeg
# The full-disk family mounts a 2 MB tmpfs and so runs only as root; it is
# skipped with a note otherwise.
exec python3 "$(dirname "$0")/hostile.py" "$@"
