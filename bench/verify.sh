#!/usr/bin/env bash
# Times /verify against the read floor (bench/read_floor.cpp: every file of the backup folder
# read once, one after another, in the same 256 KB blocks), in one Wine prefix, on a backup of
# FILES files of 2 KB in FOLDERS folders and on a backup of one big file. Each is timed RUNS times
# in turn, floor then verify. Printed: the medians of the whole processes' times (each a Wine
# process start, the verification's also its window, the backup folder's id and the medium's
# probe), and of the reading speeds each tells of itself (the floor's reading, the verification's
# reading and checking, from its log line), with their ratio: the share of the floor's speed the
# verification reaches. The files are read from the page cache alike by both. OTHER, another
# Tessvale.exe (an earlier one, a variant), is timed in the same runs after the verification, its
# reading speed given beside.
#
# Usage: bench/verify.sh [-b build folder] [-r runs] [FILES/FOLDERS] [BIG_MB] [OTHER]
#   defaults: build/win, 3 runs, 20000/2000, 2048 MB
set -euo pipefail
source "$(dirname "$0")/bench-env.sh"
bench_options 13,14 "$@"
TREE=${ARGS[0]:-20000/2000}
BIG_MB=${ARGS[1]:-2048}
OTHER=${ARGS[2]:-}
EXE="$BUILD/Tessvale.exe"
FLOOR="$BUILD/tvreadfloor.exe"
bench_need "$EXE" "$FLOOR"
bench_prefix tessvale-verify-bench
wine notepad >/dev/null 2>&1 &  # a window open, as bench/backup.sh keeps one
KEY='HKCU\Software\Marrowick\Tessvale'

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
last_speed() {  # the reading speed the last verification wrote in its log line
  cat "$WINEPREFIX"/drive_c/users/*/AppData/Local/Marrowick/Tessvale/Tessvale.log |
    grep -a "Verification started" | tail -1 | grep -o '[0-9]* MB/s' | cut -d' ' -f1
}
seconds() { local start=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; echo "$(date +%s.%N) - $start" | bc; }

bench_backup() {  # name, and the source made by the caller in $WORK/src
  local name=$1 floors=() verifies=() floor_speeds=() verify_speeds=() other_speeds=() run
  local backup="$WORK/backup-$1"
  mkdir -p "$backup"
  wine reg add "$KEY\\StartUp" /v BackUpType /t REG_SZ /d 1 /f >/dev/null
  wine reg add "$KEY\\StartUp" /v BackUpPath /t REG_SZ /d "$(win "$backup")" /f >/dev/null
  wine reg add "$KEY\\StartUp" /v Folders /t REG_SZ /d 1 /f >/dev/null
  wine reg add "$KEY\\Folders" /v Folder1 /t REG_SZ /d "$(win "$WORK/src")" /f >/dev/null
  wine "$EXE" /b >/dev/null 2>&1
  for run in $(seq "$RUNS"); do
    local start=$(date +%s.%N)
    wine "$FLOOR" "$(win "$backup")" >"$WORK/floor.txt" 2>/dev/null
    floors+=("$(echo "$(date +%s.%N) - $start" | bc)")
    floor_speeds+=("$(grep -o '[0-9.]* MB/s' "$WORK/floor.txt" | cut -d' ' -f1)")
    verifies+=("$(seconds wine "$EXE" /verify)")
    verify_speeds+=("$(last_speed)")
    echo "$name run $run: floor ${floors[-1]} s (${floor_speeds[-1]} MB/s)," \
         "verify ${verifies[-1]} s (${verify_speeds[-1]} MB/s)"
    if [ -n "$OTHER" ]; then
      wine "$OTHER" /verify >/dev/null 2>&1 || true
      other_speeds+=("$(last_speed)")
      echo "$name run $run: the other verify ${other_speeds[-1]} MB/s"
    fi
  done
  local f v fs vs
  f=$(median "${floors[@]}") v=$(median "${verifies[@]}")
  fs=$(median "${floor_speeds[@]}") vs=$(median "${verify_speeds[@]}")
  printf '%s: whole process: floor %.2f s, verify %.2f s (%.2f)\n' "$name" "$f" "$v" \
         "$(echo "$f / $v" | bc -l)"
  printf '%s: reading: floor %.0f MB/s, verify %.0f MB/s: verify reaches %.2f of the floor\n' \
         "$name" "$fs" "$vs" "$(echo "$vs / $fs" | bc -l)"
  if [ -n "$OTHER" ]; then
    local os=$(median "${other_speeds[@]}")
    printf '%s: the other verify %.0f MB/s: %.2f of the floor\n' "$name" "$os" \
           "$(echo "$os / $fs" | bc -l)"
  fi
  rm -rf "$WORK/src" "$backup"
}

python3 "$(dirname "$0")/tree.py" "$WORK/src" "${TREE%/*}" "${TREE#*/}"
bench_backup "$TREE"
mkdir -p "$WORK/src"
head -c "$((BIG_MB * 1024 * 1024))" /dev/urandom >"$WORK/src/big.bin"
bench_backup "one file of $BIG_MB MB"
