#!/usr/bin/env bash
# Times what the Restore window does on a large backup, against the floor (bench/floor.cpp)
# listing the same two trees, all in the same run, in one Wine prefix (bench/restore_index.cpp):
# showing it from the records (the copy record, and the versions as the last listing found them;
# at the first opening, the versions records of every folder) and the listing that confirms it;
# showing it without a record (the backup folder and its versions tree listed and indexed); and
# finding a name in it.
#
# Usage: bench/restore.sh [-b build folder] [-r runs] [FILES/FOLDERS/VERSIONS]
#   build folder  holds tvrestorebench.exe and tvfloor.exe (default build/win)
#   runs          (default 3); the median is printed
#   tree          backup copies, their folders and older versions (default 200000/20000/100000):
#                 the copies lie in groups of 20 folders under <backup>\C\Data, the versions in the
#                 versions tree beside them, one for each of the first VERSIONS copies, each with
#                 its line in its folder's versions record. The tree is made once and kept in
#                 build/bench/restore-FILES-FOLDERS-VERSIONS for the next runs.
set -euo pipefail
source "$(dirname "$0")/bench-env.sh"
bench_options 9,16 "$@"
IFS=/ read -r FILES FOLDERS VERSIONS <<<"${ARGS[0]:-200000/20000/100000}"
BENCH="$BUILD/tvrestorebench.exe"
FLOOR="$BUILD/tvfloor.exe"
bench_need "$BENCH" "$FLOOR"

bench_prefix tessvale-restore-bench

BACKUP="$TESSVALE_ROOT/build/bench/restore-$FILES-$FOLDERS-$VERSIONS"
if [ ! -f "$BACKUP.made" ]; then
  rm -rf "$BACKUP"
  python3 - "$BACKUP" "$FILES" "$FOLDERS" "$VERSIONS" <<'PY'
import os, sys
backup, files, folders, versions = sys.argv[1], *map(int, sys.argv[2:])
for tree in ("C", ".Tessvale versions/C"):
    os.makedirs(os.path.join(backup, tree), exist_ok=True)
kept_at = (1796112000 + 11644473600) * 10**7  # 2026-12-01 08:00:00 UTC, in ticks since 1601
made = 0
for i in range(folders):
    top, sub = divmod(i, 20)
    below = os.path.join("Data", f"dir{top:04}", *([f"sub{sub:02}"] if sub else []))
    folder = os.path.join(backup, "C", below)
    os.makedirs(folder, exist_ok=True)
    kept = os.path.join(backup, ".Tessvale versions", "C", below)
    lines = []
    for f in range(files * i // folders, files * (i + 1) // folders):
        with open(os.path.join(folder, f"file{f}.bin"), "wb") as out:
            out.write(b"x" * 100)
        if made < versions:
            os.makedirs(kept, exist_ok=True)
            name = f"file{f} (2026-11-30 080000 UTC).bin"
            with open(os.path.join(kept, name), "wb") as out:
                out.write(b"y" * 100)
            lines.append(f"{kept_at}\t{name}\n")
            made += 1
    if lines:
        with open(os.path.join(kept, "~tv versions.txt"), "w", newline="") as out:
            out.writelines(lines)
print(f"backup: {files} copies in {folders} folders, {made} older versions")
PY
  touch "$BACKUP.made"
fi
EMPTY="$WORK/empty"
mkdir -p "$EMPTY"
wall() {  # runs a command, prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >"$WORK/out" 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

RECORDS="$WORK/records"
# The copy record a pass leaves for this backup, and its marker (not timed).
wine "$BENCH" record "$(win "$BACKUP")" "$(win "$RECORDS")" | tr -d '\r'

number() { sed -n "s/.*$1.*/\1/p" <<<"$2" | head -1; }
# with_record LABEL: one opening from the records, then the listing that confirms them (which
# keeps the versions it found, as the window does); sets show (the first show), versions (the
# older versions in too), find, pattern, confirm.
with_record() {
  wine "$BENCH" "$(win "$BACKUP")" "file12345" 4 "$(win "$RECORDS")" >"$WORK/bench" 2>&1 || true
  local out
  out=$(tr -d '\r' <"$WORK/bench")
  echo "$out" | sed "s/^/$1: /"
  show=$(number 'shown [0-9]* files[a-z0-9 ]* in \([0-9.]*\) s' "$out")
  versions=$(number 'older versions in \([0-9.]*\) s;' "$out")
  find=$(number '" in \([0-9.]*\) s,' "$out")
  pattern=$(number 'by pattern in \([0-9.]*\) s' "$out")
  confirm=$(number 'listed .* in \([0-9.]*\) s (error' "$out")
}

# The first opening: the copy record shown alone first, then the versions records of all its
# folders.
with_record "first opening, from the records"
first=$show first_versions=$versions first_find=$find

floors=() shows=() finds=() patterns=() confirms=() lists=() listfinds=()
for run in $(seq "$RUNS"); do
  # The floor skips hidden entries, and Wine shows names with a leading dot as hidden: the
  # versions tree is listed on its own, and the two times added.
  a=$(wall wine "$FLOOR" "$(win "$BACKUP/C")" "$(win "$EMPTY")")
  b=$(wall wine "$FLOOR" "$(win "$BACKUP/.Tessvale versions")" "$(win "$EMPTY")")
  floors+=("$(echo "$a + $b" | bc)")
  echo "run $run: floor ${floors[-1]} s"
  # Later openings: the copy record and the versions the last listing found.
  with_record "run $run, from the records"
  shows+=("$show") finds+=("$find") patterns+=("$pattern") confirms+=("$confirm")
  wine "$BENCH" "$(win "$BACKUP")" "file12345" 4 >"$WORK/bench" 2>&1 || true
  out=$(tr -d '\r' <"$WORK/bench")
  echo "$out" | sed "s/^/run $run, without: /"
  lists+=("$(number 'listed .* in \([0-9.]*\) s (error' "$out")")
  listfinds+=("$(number '" in \([0-9.]*\) s,' "$out")")
done
f=$(median "${floors[@]}") s=$(median "${shows[@]}") c=$(median "${confirms[@]}") l=$(median "${lists[@]}")
printf 'median of %d: floor listing the backup %.2f s\n' "$RUNS" "$f"
printf '  from the records: shown in %.2f s (%.3f x floor); ' "$s" "$(echo "$s / $f" | bc -l)"
printf 'the first opening: the copies shown in %.2f s, the older versions in %.2f s, ' \
  "$first" "$first_versions"
printf 'finding a name then %.3f s\n  ' "$first_find"
printf 'finding a name %.3f s, by pattern %.3f s; confirmed by a listing in %.2f s\n' \
  "$(median "${finds[@]}")" "$(median "${patterns[@]}")" "$c"
printf '  without a record: shown in %.2f s (%.2f x floor), finding a name %.3f s\n' \
  "$l" "$(echo "$l / $f" | bc -l)" "$(median "${listfinds[@]}")"
