#!/usr/bin/env bash
# Times Tessvale's Quick pass (/b) against Wine's xcopy (/D /S /Y /Q /C /I, as bench/backup.sh)
# onto backup drives as people have them, mounted as the end-to-end media tests mount them: the
# Samba share \\nas\backup on the loopback through rclone (renames work, as from a Windows PC),
# the same through smbnetfs (a NAS that renames nothing), and a FAT32 stick (fusefat). Prints,
# for each medium, the first pass, the pass with nothing to copy right after it and one that
# trusts the copy record, their ratio Tessvale / xcopy,
# and the floor (bench/floor.cpp) listing the source alone: the time a pass with nothing to copy
# onto the share is judged against. The driver is bench/media_bench.py; the tree is bench/tree.py,
# the same as bench/backup.sh copies.
#
# Usage: bench/media.sh [-b build folder] [-r runs] [-m media] [FILES/FOLDERS]
#   build folder  holds Tessvale.exe and tvfloor.exe (default build/win)
#   runs          per medium (default 1); the median is printed
#   media         any of share, share-no-renames and fat32, comma-separated (default all three)
#   tree          files of 2 KB and their folders (default 20000/2000; 4000/400 for a quick look)
# Needs root and /dev/fuse, fusefat, mkfs.vfat, smbd, rclone and smbnetfs (scripts/install-deps.sh). The
# share is served in a network namespace of its own, as the media tests serve theirs.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build/win
ARGS=()
while getopts "b:r:m:" opt; do
  case $opt in
    b) BUILD=$(cd "$OPTARG" && pwd) ;;
    r) ARGS+=(--runs "$OPTARG") ;;
    m) ARGS+=(--media "$OPTARG") ;;
    *) sed -n '2,18p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
export TESSVALE_SOURCE=$ROOT TESSVALE_BUILD=$BUILD
exec python3 "$ROOT/bench/media_bench.py" "${ARGS[@]}" "$@"
