# Sourced by the benchmarks that time Tessvale in one Wine prefix (backup.sh, restore.sh): their
# options, their work folder and prefix, and the helpers they share.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/wine-env.sh"
BUILD=$TESSVALE_ROOT/build/win
RUNS=3

# bench_options LINES "$@": -b sets BUILD (the build folder), -r RUNS; the other arguments are
# left in ARGS. A wrong option prints LINES (sed's range, the script's usage comment) and ends.
bench_options() {
  local usage=$1 opt
  shift
  OPTIND=1
  while getopts "b:r:" opt; do
    case $opt in
      b) BUILD=$OPTARG ;;
      r) RUNS=$OPTARG ;;
      *) sed -n "${usage}p" "$0" >&2; exit 2 ;;
    esac
  done
  shift $((OPTIND - 1))
  ARGS=("$@")
}

# Ends the benchmark unless every file given exists.
bench_need() {
  local f
  for f in "$@"; do
    [ -f "$f" ] || { echo "no $f: build first (scripts/build.sh)" >&2; exit 1; }
  done
}

# bench_prefix NAME: WORK, a new folder /tmp/NAME.XXXXXX holding a fresh Wine prefix, with a
# display and one wineserver for every run, so each run pays only the process start. The server,
# the folder and a display started here all go when the script ends.
bench_prefix() {
  WORK=$(mktemp -d "/tmp/$1.XXXXXX")
  export WINEPREFIX="$WORK/prefix"
  trap bench_cleanup EXIT
  tessvale_ensure_display
  tessvale_new_prefix "$WINEPREFIX"
  wineserver -p
}

bench_cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WORK"
  [ -n "${TESSVALE_XVFB_PID:-}" ] && kill "$TESSVALE_XVFB_PID" 2>/dev/null
  true
}

win() { echo "Z:${1//\//\\}"; }  # the Wine path of a Linux one
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
