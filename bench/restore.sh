#!/usr/bin/env bash
# Times what the Restore window does on a large backup: opening it (the backup folder and its
# versions tree listed and indexed, bench/restore_index.cpp) and finding a name in it, against the
# floor (bench/floor.cpp) listing the same two trees. One Wine prefix for all runs.
#
# Usage: bench/restore.sh [-b build folder] [-r runs] [FILES/FOLDERS/VERSIONS]
#   build folder  holds tvrestorebench.exe and tvfloor.exe (default build/win)
#   runs          (default 3); the median is printed
#   tree          backup copies, their folders and older versions (default 200000/20000/100000):
#                 the copies lie in groups of 20 folders under <backup>\C\Data, the versions in the
#                 versions tree beside them, one for each of the first VERSIONS copies
set -euo pipefail
source "$(dirname "$0")/bench-env.sh"
bench_options 2,11 "$@"
IFS=/ read -r FILES FOLDERS VERSIONS <<<"${ARGS[0]:-200000/20000/100000}"
BENCH="$BUILD/tvrestorebench.exe"
FLOOR="$BUILD/tvfloor.exe"
bench_need "$BENCH" "$FLOOR"

bench_prefix tessvale-restore-bench

BACKUP="$WORK/backup"
python3 - "$BACKUP" "$FILES" "$FOLDERS" "$VERSIONS" <<'PY'
import os, sys
backup, files, folders, versions = sys.argv[1], *map(int, sys.argv[2:])
for tree in ("C", ".Tessvale versions/C"):
    os.makedirs(os.path.join(backup, tree), exist_ok=True)
made = 0
for i in range(folders):
    top, sub = divmod(i, 20)
    below = os.path.join("Data", f"dir{top:04}", *([f"sub{sub:02}"] if sub else []))
    folder = os.path.join(backup, "C", below)
    os.makedirs(folder, exist_ok=True)
    kept = os.path.join(backup, ".Tessvale versions", "C", below)
    for f in range(files * i // folders, files * (i + 1) // folders):
        with open(os.path.join(folder, f"file{f}.bin"), "wb") as out:
            out.write(b"x" * 100)
        if made < versions:
            os.makedirs(kept, exist_ok=True)
            with open(os.path.join(kept, f"file{f} (2026-12-01 080000 UTC).bin"), "wb") as out:
                out.write(b"y" * 100)
            made += 1
print(f"backup: {files} copies in {folders} folders, {made} older versions")
PY
EMPTY="$WORK/empty"
mkdir -p "$EMPTY"
wall() {  # runs a command, prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >"$WORK/out" 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

floors=() opens1=() opens4=() finds=()
for run in $(seq "$RUNS"); do
  # The floor skips hidden entries, and Wine shows names with a leading dot as hidden: the
  # versions tree is listed on its own, and the two times added.
  a=$(wall wine "$FLOOR" "$(win "$BACKUP/C")" "$(win "$EMPTY")")
  b=$(wall wine "$FLOOR" "$(win "$BACKUP/.Tessvale versions")" "$(win "$EMPTY")")
  floors+=("$(echo "$a + $b" | bc)")
  for threads in 1 4; do
    wine "$BENCH" "$(win "$BACKUP")" "file12345" "$threads" >"$WORK/bench" 2>&1 || true
    line=$(tr -d '\r' <"$WORK/bench")
    echo "run $run: $line"
    open=$(sed -n 's/.* in \([0-9.]*\) s (error.*/\1/p' <<<"$line")
    [ "$threads" = 1 ] && opens1+=("$open") || opens4+=("$open")
    [ "$threads" = 4 ] && finds+=("$(sed -n 's/.*" in \([0-9.]*\) s,.*/\1/p' <<<"$line")")
  done
  echo "run $run: floor ${floors[-1]} s"
done
f=$(median "${floors[@]}") o1=$(median "${opens1[@]}") o4=$(median "${opens4[@]}")
printf 'median of %d: floor listing the backup %.2f s; opening on 1 thread %.2f s (%.2f x floor), ' \
  "$RUNS" "$f" "$o1" "$(echo "$o1 / $f" | bc -l)"
printf 'on 4 threads %.2f s (%.2f x floor); finding a name %.3f s\n' \
  "$o4" "$(echo "$o4 / $f" | bc -l)" "$(median "${finds[@]}")"
