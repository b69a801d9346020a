#!/usr/bin/env bash
# Tray monitor figures under Wine (not a test):
#   1. Immediately mode: time from a file written into a listed folder from outside Wine to its
#      copy in the backup folder, median of 10, on an empty folder and on a tree of 20,000 files
#      (2 KB) in 2,000 folders (mirrored by a Quick pass first; each file written two levels down);
#   2. CPU time used by the idle monitor over 30 s: watching the empty folder (Immediately), the
#      2,000 folders (Immediately), and counting down (Schedule); utime + stime of Tessvale.exe's
#      Wine process, and of the prefix's wineserver.
#   Tessvale's peak resident memory is printed with each idle figure.
# Usage: bench/tray.sh [WIN_BUILD_DIR] [FILES ...]
#   WIN_BUILD_DIR  default $TESSVALE_BUILD, else build/win
#   FILES          sizes of the tree, in files of 2 KB, 10 to a folder (default 20000; 200000 gives
#                  200,000 files in 20,000 folders and takes about 10 minutes)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-${TESSVALE_BUILD:-$ROOT/build/win}}
[ $# -gt 0 ] && shift
export BENCH_TREES="${*:-20000}"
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
mkdir -p "$WORK/Docs" "$WORK/Tree" "$WORK/BackUp"

export BENCH_WORK=$WORK BENCH_EXE=$BUILD/Tessvale.exe
python3 - <<'EOF_PY'
import os, statistics, subprocess, time
from pathlib import Path

work = Path(os.environ["BENCH_WORK"])
exe = os.environ["BENCH_EXE"]
prefix = os.environ["WINEPREFIX"]
key = r"HKCU\Software\Marrowick\Tessvale"
tick = os.sysconf("SC_CLK_TCK")
IDLE_SECONDS = 30
WRITES = 10


def win(p):
    return "Z:" + str(p).replace("/", "\\")


def mirror(p):
    return work / "BackUp" / "Z" / str(p).lstrip("/")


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


def wait_for(path, since, what):
    while not path.exists():
        if time.monotonic() - since > 120:
            raise SystemExit(f"no copy of {what} within 120 s")
        time.sleep(0.005)
    return time.monotonic() - since


def start(mode, folder, probe=None):
    """Starts the monitor on one listed folder; in Immediately mode, returns once a probe file
    written into probe (a folder of the listed tree) has been copied."""
    reg("StartUp", "BackUpType", str(mode))
    reg("StartUp", "BackUpFreq", "60")
    reg("Folders", "Folder1", win(folder))
    subprocess.Popen(["wine", "explorer", "/desktop=Bench,1024x768", exe, "/b"],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 60
    while not prefix_pids(lambda c: c[0].lower().endswith(b"tessvale.exe")):
        if time.time() > end:
            raise SystemExit("Tessvale.exe did not start")
        time.sleep(0.2)
    pid = prefix_pids(lambda c: c[0].lower().endswith(b"tessvale.exe"))[0]
    time.sleep(5)  # let the start settle: registration, shortcut, first ticks
    if probe is not None:
        # Written again until copied: a write made before the watches are armed goes unseen.
        source = probe / "probe.txt"
        t0 = time.monotonic()
        while not mirror(source).exists():
            if time.monotonic() - t0 > 120:
                raise SystemExit("the monitor copied no probe file within 120 s")
            source.write_text(f"probe {time.monotonic()}")
            time.sleep(1)
        time.sleep(2)
    return pid


def stop():
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    time.sleep(1)


def idle(pid, name):
    server = prefix_pids(lambda c: b"wineserver" in c[0])
    before = cpu_seconds(pid), sum(cpu_seconds(s) for s in server)
    time.sleep(IDLE_SECONDS)
    after = cpu_seconds(pid), sum(cpu_seconds(s) for s in server)
    used = after[0] - before[0]
    status = Path(f"/proc/{pid}/status").read_text()
    peak = next(line.split()[1] for line in status.splitlines() if line.startswith("VmHWM"))
    print(f"idle {IDLE_SECONDS} s, {name}: Tessvale.exe {used:.2f} s CPU "
          f"({used / IDLE_SECONDS * 100:.1f}%), wineserver {after[1] - before[1]:.2f} s CPU, "
          f"Tessvale peak resident {int(peak) / 1024:.1f} MB", flush=True)


def delays(folders, name):
    times = []
    for i in range(WRITES):
        source = folders[i % len(folders)] / f"bench{i}.txt"
        t0 = time.monotonic()
        source.write_text(f"file {i}")
        times.append(wait_for(mirror(source), t0, source.name))
        time.sleep(1)
    median = statistics.median(times)
    print(f"outside write to backup copy, Immediately mode, {name}: median {median * 1000:.0f} ms "
          f"(min {min(times) * 1000:.0f}, max {max(times) * 1000:.0f}, n={WRITES})", flush=True)
    return median


reg("StartUp", "BackUpPath", win(work / "BackUp"))
reg("StartUp", "Folders", "1")

docs = work / "Docs"
pid = start(3, docs, probe=docs)
empty = delays([docs], "empty folder")
idle(pid, "Immediately mode, empty folder")
stop()

pid = start(2, docs)
idle(pid, "Schedule mode")
stop()

def tree_delays(files):
    """Mirrors a tree of files (10 to a folder, in groups of a top folder and 19 subfolders) with
    a Quick pass, then measures the Immediately-mode delay two levels down and the idle CPU."""
    tree = work / f"Tree{files}"
    data = os.urandom(2048)
    leaves = []
    for top in range(files // 200):
        for sub in range(20):
            folder = tree / f"dir{top:04}" / f"sub{sub:02}" if sub else tree / f"dir{top:04}"
            folder.mkdir(parents=True, exist_ok=True)
            for f in range(10):
                (folder / f"file{f}.bin").write_bytes(data)
            if sub:
                leaves.append(folder)
    folders = sum(1 for p in tree.rglob("*") if p.is_dir())
    name = f"{files:,} files in {folders:,} folders"
    print(f"tree: {name}", flush=True)
    reg("StartUp", "BackUpType", "1")
    reg("Folders", "Folder1", win(tree))
    t0 = time.monotonic()
    subprocess.run(["wine", exe, "/b"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(f"Quick pass mirroring the tree first: {time.monotonic() - t0:.1f} s", flush=True)

    pid = start(3, tree, probe=leaves[0])
    # Two levels down, in folders spread over the tree.
    big = delays(leaves[7::len(leaves) // WRITES][:WRITES], name)
    idle(pid, f"Immediately mode, watching the {folders:,} folders")
    stop()
    print(f"delay on {name} / delay on an empty folder: {big / empty:.2f}", flush=True)


for files in os.environ["BENCH_TREES"].split():
    tree_delays(int(files))
EOF_PY
