#!/usr/bin/env bash
# Tray monitor figures under Wine (not a test):
#   1. CPU time used by the idle monitor over 30 s, in Immediately and in Schedule mode
#      (utime + stime of Tessvale.exe's Wine process, and of the prefix's wineserver);
#   2. Immediately mode: time from a file written into a listed folder from outside Wine to its
#      copy in the backup folder, median of 10.
# Usage: bench/tray.sh [WIN_BUILD_DIR]   (default $TESSVALE_BUILD, else build/win)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-${TESSVALE_BUILD:-$ROOT/build/win}}
source "$ROOT/scripts/wine-env.sh"
tessvale_ensure_display
WORK=$(mktemp -d /tmp/tessvale-bench-tray.XXXXXX)
export WINEPREFIX=$WORK/prefix
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WORK"
  if [ -n "${TESSVALE_XVFB_PID:-}" ]; then kill "$TESSVALE_XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT
tessvale_new_prefix "$WINEPREFIX"
mkdir -p "$WORK/Docs" "$WORK/BackUp"

export BENCH_WORK=$WORK BENCH_EXE=$BUILD/Tessvale.exe
python3 - <<'EOF'
import os, statistics, subprocess, time
from pathlib import Path

work = Path(os.environ["BENCH_WORK"])
prefix = os.environ["WINEPREFIX"]
key = r"HKCU\Software\Marrowick\Tessvale"
tick = os.sysconf("SC_CLK_TCK")


def win(p):
    return "Z:" + str(p).replace("/", "\\")


def reg(sub, name, value):
    subprocess.run(["wine", "reg", "add", key + "\\" + sub, "/v", name, "/t", "REG_SZ", "/d",
                    value, "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)


def prefix_pids(predicate):
    """Processes of this Wine prefix whose command line passes predicate."""
    pids = []
    for d in Path("/proc").iterdir():
        if not d.name.isdigit():
            continue
        try:
            env = (d / "environ").read_bytes().split(b"\0")
            cmd = (d / "cmdline").read_bytes().split(b"\0")
        except OSError:
            continue
        if f"WINEPREFIX={prefix}".encode() in env and predicate(cmd):
            pids.append(int(d.name))
    return pids


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick  # utime, stime


def start(mode, freq):
    reg("StartUp", "BackUpType", str(mode))
    reg("StartUp", "BackUpFreq", str(freq))
    proc = subprocess.Popen(["wine", "explorer", "/desktop=Bench,1024x768", os.environ["BENCH_EXE"],
                             "/b"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 60
    while time.time() < end:
        pids = prefix_pids(lambda c: c[0].lower().endswith(b"tessvale.exe"))
        if pids:
            time.sleep(5)  # let the start settle: registration, shortcut, first ticks
            return proc, pids[0]
        time.sleep(0.2)
    raise SystemExit("Tessvale.exe did not start")


def stop():
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    time.sleep(1)


reg("StartUp", "BackUpPath", win(work / "BackUp"))
reg("StartUp", "Folders", "1")
reg("Folders", "Folder1", win(work / "Docs"))

for mode, name in ((3, "Immediately"), (2, "Schedule")):
    proc, pid = start(mode, 60)
    server = prefix_pids(lambda c: b"wineserver" in c[0])
    before = cpu_seconds(pid), sum(cpu_seconds(s) for s in server)
    time.sleep(30)
    after = cpu_seconds(pid), sum(cpu_seconds(s) for s in server)
    print(f"idle 30 s, {name} mode: Tessvale.exe {after[0] - before[0]:.2f} s CPU "
          f"({(after[0] - before[0]) / 30 * 100:.1f}%), wineserver {after[1] - before[1]:.2f} s CPU")
    stop()

proc, pid = start(3, 60)
mirror = work / "BackUp" / "Z" / str(work / "Docs").lstrip("/")
times = []
for i in range(10):
    source = work / "Docs" / f"bench{i}.txt"
    copy = mirror / source.name
    t0 = time.monotonic()
    source.write_text(f"file {i}")
    while not copy.exists():
        if time.monotonic() - t0 > 60:
            raise SystemExit(f"no copy of {source.name} within 60 s")
        time.sleep(0.005)
    times.append(time.monotonic() - t0)
    time.sleep(1)
print("outside write to backup copy, Immediately mode: median %.0f ms (min %.0f, max %.0f, n=10)"
      % (statistics.median(times) * 1000, min(times) * 1000, max(times) * 1000))
stop()
EOF
