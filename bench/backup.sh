#!/usr/bin/env bash
# Times Tessvale's backup passes against Wine's xcopy and against the floor (bench/floor.cpp: one
# listing per folder of the source and of its backup copy, times compared in memory), all in one
# Wine prefix. For each tree: first pass, pass with nothing to copy, pass after touching 1% of the
# files; the median of the runs of each, the ratios Tessvale / xcopy and Tessvale / floor, the CPU
# time of the process and its wineserver, and the process's peak working set.
#
# Usage: bench/backup.sh [-b build folder] [-r runs] [tree ...]
#   build folder  holds Tessvale.exe and tvfloor.exe (default build/win)
#   runs          per tree (default 3)
#   tree          FILES/FOLDERS of 2 KB files, e.g. 20000/2000 (the default), 200000/20000, or
#                 20000/1 (one folder); "all" runs those three. Folders come in groups of 20: a
#                 top folder and 19 subfolders. Creating files in one big folder gets slower with
#                 every file under Wine, so 20000/1 takes minutes per pass for both programs.
# CPU time and peak working set are measured for Tessvale and the floor only: Wine's xcopy runs in
# a process of its own that the script does not see. Needs /usr/bin/time.
set -euo pipefail
source "$(dirname "$0")/bench-env.sh"
bench_options 2,16 "$@"
TREES=("${ARGS[@]}")
[ ${#TREES[@]} -eq 0 ] && TREES=(20000/2000)
[ "${TREES[0]}" = all ] && TREES=(20000/2000 200000/20000 20000/1)
EXE="$BUILD/Tessvale.exe"
FLOOR="$BUILD/tvfloor.exe"
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
bench_need "$EXE" "$FLOOR"

bench_prefix tessvale-bench
# A window stays open meanwhile, as the shell's windows do on a Windows desktop. Without one, Wine
# starts its desktop process (explorer.exe) with every window-showing program and ends it after,
# which would add about 0.1 s to each of Tessvale's runs and to none of the console programs'.
wine notepad >/dev/null 2>&1 &
for pid in $(pgrep -x wineserver32 || pgrep -x wineserver); do
  tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$WINEPREFIX" && SERVER_PID=$pid
done
[ -n "${SERVER_PID:-}" ] || { echo "no wineserver found for $WINEPREFIX" >&2; exit 1; }

SRC="$WORK/src"
KEY='HKCU\Software\Marrowick\Tessvale'
wine reg add "$KEY\\StartUp" /v BackUpType /t REG_SZ /d 1 /f >/dev/null
wine reg add "$KEY\\StartUp" /v Folders /t REG_SZ /d 1 /f >/dev/null
wine reg add "$KEY\\Folders" /v Folder1 /t REG_SZ /d "$(win "$SRC")" /f >/dev/null

make_tree() { python3 "$(dirname "$0")/tree.py" "$SRC" "$1" "$2"; }  # files folders

# CPU seconds the prefix's wineserver has used: the file system work it does for the programs.
server_cpu() { awk '{ printf "%.2f", ($14 + $15) / 100 }' "/proc/$SERVER_PID/stat"; }

# Runs a command and sets SECONDS_TAKEN (wall), CPU_TAKEN (the process's own CPU plus the
# wineserver's meanwhile) and PEAK_KB (the process's peak resident set: its peak working set).
# wine execs its loader, which runs the program in the same process, so time(1) sees the program.
timed() {
  local start end server0 user sys
  server0=$(server_cpu)
  start=$(date +%s.%N)
  /usr/bin/time -f "%U %S %M" -o "$WORK/time" "$@" >"$WORK/out" 2>&1 || true
  end=$(date +%s.%N)
  read -r user sys PEAK_KB < <(tail -n 1 "$WORK/time")
  SECONDS_TAKEN=$(echo "$end - $start" | bc)
  CPU_TAKEN=$(echo "$user + $sys + $(server_cpu) - $server0" | bc)
}
touch_one_percent() { find "$SRC" -type f | awk 'NR % 100 == 0' | xargs touch; }

# Each one is wine itself, so the background job's process is the program (see timed).
tessvale_pass() { timed wine "$EXE" /b; }
xcopy_pass() { timed wine xcopy "$(win "$SRC")" "$(win "$WORK/xcopy")" /D /S /Y /Q /C /I; }
floor_pass() { timed wine "$FLOOR" "$(win "$SRC")" "$(win "$WORK/tessvale")\\Z$(win "$SRC" | cut -c3-)"; }

bench_tree() {  # files folders
  local files=$1 folders=$2 run pass tv xc fl
  make_tree "$files" "$folders"
  echo "tree: $(find "$SRC" -type f | wc -l) files in $(find "$SRC" -mindepth 1 -type d | wc -l)" \
       "folders"
  declare -A T
  record() { T[$1]+=" $SECONDS_TAKEN"; T[$1_kb]+=" $PEAK_KB"; T[$1_cpu]+=" $CPU_TAKEN"; }
  for run in $(seq "$RUNS"); do
    rm -rf "$WORK/tessvale" "$WORK/xcopy"
    mkdir -p "$WORK/tessvale"
    wine reg add "$KEY\\StartUp" /v BackUpPath /t REG_SZ /d "$(win "$WORK/tessvale")" /f >/dev/null
    tessvale_pass; record tv_first
    tessvale_pass; record tv_same
    floor_pass; record fl_same
    floor_result=$(tr -d '\r' <"$WORK/out")
    xcopy_pass; record xc_first
    xcopy_pass; record xc_same
    touch_one_percent
    tessvale_pass; record tv_touch
    xcopy_pass; record xc_touch
    echo "run $run: tessvale ${T[tv_first]##* } ${T[tv_same]##* } ${T[tv_touch]##* }," \
         "xcopy ${T[xc_first]##* } ${T[xc_same]##* } ${T[xc_touch]##* }, floor ${T[fl_same]##* }"
  done
  echo "floor: $floor_result"
  # The backup copies alone: not the older versions the touched files left, nor the program's own
  # files in the backup folder (the pass marker, the identity file).
  copies=$(find "$WORK/tessvale" -name '.Tessvale versions' -prune -o -type f ! -name '~tv *' -print |
           wc -l)
  [ "$copies" -eq "$files" ] || echo "warning: Tessvale's backup holds $copies files" >&2

  printf '\n%-18s %9s %9s %9s %8s %8s %11s\n' "median of $RUNS" Tessvale xcopy floor \
         "TV/xcopy" "TV/floor" "TV peak"
  for pass in first same touch; do
    tv=$(median ${T[tv_$pass]}) xc=$(median ${T[xc_$pass]})
    case $pass in first) name="first pass" ;; same) name="nothing to copy" ;; touch) name="1% touched" ;; esac
    if [ $pass = same ]; then
      fl=$(median ${T[fl_same]})
      printf -v fl_col '%8.2fs' "$fl"
      printf -v fl_ratio '%8.2f' "$(echo "$tv / $fl" | bc -l)"
    else
      fl_col=$(printf '%9s' -) fl_ratio=$(printf '%8s' -)
    fi
    printf '%-18s %8.2fs %8.2fs %s %8.2f %s %8d KB\n' "$name" "$tv" "$xc" "$fl_col" \
           "$(echo "$tv / $xc" | bc -l)" "$fl_ratio" "$(median ${T[tv_${pass}_kb]})"
  done
  # On a shared machine the wall times drift with the other load; CPU time drifts much less.
  printf 'nothing to copy, CPU of the process and its wineserver (median): Tessvale %.2fs, floor' \
         "$(median ${T[tv_same_cpu]})"
  printf ' %.2fs, ratio %.2f\n' "$(median ${T[fl_same_cpu]})" \
         "$(echo "$(median ${T[tv_same_cpu]}) / $(median ${T[fl_same_cpu]})" | bc -l)"
  printf 'first pass, CPU of Tessvale and its wineserver (median): %.2fs\n' \
         "$(median ${T[tv_first_cpu]})"
  printf 'floor peak working set %d KB\n\n' "$(median ${T[fl_same_kb]})"
}

for tree in "${TREES[@]}"; do
  bench_tree "${tree%/*}" "${tree#*/}"
done
