#!/usr/bin/env bash
# Times Tessvale's backup passes against Wine's xcopy on a tree of 20,000 files (2 KB) in 2,000
# folders, in one Wine prefix: first pass, pass with nothing to copy, pass after touching 1% of
# the files. Prints the median of 3 runs of each and the ratios Tessvale / xcopy.
# Usage: bench/backup.sh [build folder with Tessvale.exe]   (default build/win)
set -euo pipefail
source "$(dirname "$0")/../scripts/wine-env.sh"
BUILD=${1:-$TESSVALE_ROOT/build/win}
EXE="$BUILD/Tessvale.exe"
[ -f "$EXE" ] || { echo "no $EXE: build first (scripts/build.sh)" >&2; exit 1; }
RUNS=3

WORK=$(mktemp -d /tmp/tessvale-bench.XXXXXX)
export WINEPREFIX="$WORK/prefix"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WORK"
  [ -n "${TESSVALE_XVFB_PID:-}" ] && kill "$TESSVALE_XVFB_PID" 2>/dev/null
  true
}
trap cleanup EXIT
tessvale_ensure_display
tessvale_new_prefix "$WINEPREFIX"
wineserver -p  # one server for every run, so each run pays only the process start

SRC="$WORK/src"
win() { echo "Z:${1//\//\\}"; }
python3 - "$SRC" <<'PY'
import os, sys
src = sys.argv[1]
data = os.urandom(2048)
for top in range(100):
    for sub in range(20):
        folder = os.path.join(src, f"dir{top:03}", f"sub{sub:02}") if sub else os.path.join(src, f"dir{top:03}")
        os.makedirs(folder, exist_ok=True)
        for f in range(10):
            with open(os.path.join(folder, f"file{f}.bin"), "wb") as out:
                out.write(data)
PY
echo "tree: $(find "$SRC" -type f | wc -l) files in $(find "$SRC" -mindepth 1 -type d | wc -l) folders"

KEY='HKCU\Software\Marrowick\Tessvale'
wine reg add "$KEY\\StartUp" /v BackUpType /t REG_SZ /d 1 /f >/dev/null
wine reg add "$KEY\\StartUp" /v Folders /t REG_SZ /d 1 /f >/dev/null
wine reg add "$KEY\\Folders" /v Folder1 /t REG_SZ /d "$(win "$SRC")" /f >/dev/null

seconds() {  # runs a command, prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
touch_one_percent() { find "$SRC" -type f -name 'file0.bin' | awk 'NR % 10 == 0' | xargs touch; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

tessvale_pass() { wine "$EXE" /b; }
xcopy_pass() { wine xcopy "$(win "$SRC")" "$(win "$WORK/xcopy")" /D /S /Y /Q /C /I; }

declare -A T
for run in $(seq $RUNS); do
  rm -rf "$WORK/tessvale" "$WORK/xcopy"
  mkdir -p "$WORK/tessvale"
  wine reg add "$KEY\\StartUp" /v BackUpPath /t REG_SZ /d "$(win "$WORK/tessvale")" /f >/dev/null
  T[tv_first]+=" $(seconds tessvale_pass)"
  T[tv_same]+=" $(seconds tessvale_pass)"
  T[xc_first]+=" $(seconds xcopy_pass)"
  T[xc_same]+=" $(seconds xcopy_pass)"
  touch_one_percent
  T[tv_touch]+=" $(seconds tessvale_pass)"
  T[xc_touch]+=" $(seconds xcopy_pass)"
  echo "run $run: tessvale ${T[tv_first]##* } ${T[tv_same]##* } ${T[tv_touch]##* }," \
       "xcopy ${T[xc_first]##* } ${T[xc_same]##* } ${T[xc_touch]##* }"
done
copies=$(find "$WORK/tessvale" -type f | wc -l)
[ "$copies" -eq 20000 ] || echo "warning: Tessvale's backup holds $copies files" >&2

printf '\n%-22s %10s %10s %8s\n' "pass (median of $RUNS)" "Tessvale" "xcopy" "ratio"
for pass in first same touch; do
  tv=$(median ${T[tv_$pass]}) xc=$(median ${T[xc_$pass]})
  case $pass in first) name="first pass";; same) name="nothing to copy";; touch) name="1% touched";; esac
  printf '%-22s %9.2fs %9.2fs %8.2f\n' "$name" "$tv" "$xc" "$(echo "$tv / $xc" | bc -l)"
done
