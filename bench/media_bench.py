#!/usr/bin/env python3
"""Times Tessvale's Quick pass against Wine's xcopy onto backup drives as people have them: the
Samba share \\\\nas\\backup on the loopback through rclone (renames work, as a Windows PC
reaching a NAS has them), the same through smbnetfs (a NAS that renames nothing), and a FAT32
stick (a fusefat image),
mounted exactly as the end-to-end media tests mount them (tests/e2e/media.py). Run through
bench/media.sh, which says what it needs.

For each medium and run: Tessvale's first pass, its pass with nothing to copy right after (which
lists the folders the first copied into) and one more that trusts the copy record, onto a fresh
medium, the floor listing the source and that copy (bench/floor.cpp), then xcopy's two passes onto
another fresh medium. Once per run, the floor listing the source alone (against an empty folder):
the time a pass with nothing to copy is judged against.
"""
import argparse
import math
import os
import re
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
sys.path.insert(0, str(HERE))
from media import Media, fuse_missing  # noqa: E402
import media  # noqa: E402
from test_media import copied, last_pass, mount  # noqa: E402
from tree import make_tree  # noqa: E402
from tvlib import BUILD, EXE, Session, to_windows  # noqa: E402

FLOOR = BUILD / "tvfloor.exe"
XCOPY_FLAGS = ["/D", "/S", "/Y", "/Q", "/C", "/I"]  # as bench/backup.sh: copies only what is newer
PASS_TIMEOUT = 3600
FILE_KB = 2
KINDS = {"share": "NAS share \\\\nas\\backup (Samba on the loopback, rclone: renames work)",
         "share-no-renames": "the same share through smbnetfs (no rename of a file works)",
         "fat32": "FAT32 stick (fusefat image)"}
GOAL_FIRST = 0.8  # first pass: at most this times xcopy's
GOAL_SAME = 1.5   # nothing to copy onto the share: at most this times listing the source alone


def ticks(pid):
    """User plus system CPU ticks a process has used; 0 once it is gone."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return 0


def helpers(prefix, medium_root):
    """The processes that work for a pass beside the program: the prefix's wineserver and the
    medium's daemons (smbd, smbnetfs, fusefat), known by their command lines."""
    pids = []
    for proc in Path("/proc").iterdir():
        if not proc.name.isdigit():
            continue
        try:
            cmdline = (proc / "cmdline").read_bytes().replace(b"\0", b" ")
            environ = (proc / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if str(medium_root).encode() in cmdline or (
                b"wineserver" in cmdline and f"WINEPREFIX={prefix}".encode() in environ):
            pids.append(proc.name)
    return pids


class Timer:
    """Wall time of one program run, and the CPU it and its helpers used meanwhile."""

    def __init__(self, prefix, medium_root):
        self.pids = helpers(prefix, medium_root)

    def __enter__(self):
        self.cpu0 = self._cpu()
        self.start = time.monotonic()
        return self

    def __exit__(self, *exc):
        self.wall = time.monotonic() - self.start
        self.cpu = self._cpu() - self.cpu0

    def _cpu(self):
        children = resource.getrusage(resource.RUSAGE_CHILDREN)
        tick = os.sysconf("SC_CLK_TCK")
        return children.ru_utime + children.ru_stime + sum(map(ticks, self.pids)) / tick


def settle(prefix, medium_root, timeout=60):
    """Until the medium's daemons and the wineserver are idle (under 0.02 s of CPU in a second):
    rclone sends what a pass wrote some seconds after it, and a pass timed meanwhile would pay
    for the earlier one's upload."""
    pids = helpers(prefix, medium_root)
    tick = os.sysconf("SC_CLK_TCK")
    end = time.monotonic() + timeout
    before = sum(map(ticks, pids))
    while time.monotonic() < end:
        time.sleep(1)
        now = sum(map(ticks, pids))
        if now - before <= 0.02 * tick:
            return
        before = now


class Bench:
    def __init__(self, s, source, files):
        self.s, self.source, self.files = s, source, files
        self.empty, _ = s.folder("empty")
        self.times = {}  # (kind, name) -> [seconds per run]; name_cpu too

    def record(self, kind, name, timer):
        self.times.setdefault((kind, name), []).append(timer.wall)
        self.times.setdefault((kind, name + "_cpu"), []).append(timer.cpu)

    def median(self, kind, name):
        got = self.times.get((kind, name))
        return statistics.median(got) if got else None

    def floor(self, kind, name, mirror_win, medium_root=None):
        with Timer(self.s.prefix, medium_root or self.empty) as t:
            r = self.s.wine(str(FLOOR), to_windows(self.source), mirror_win, timeout=PASS_TIMEOUT)
        self.record(kind, name, t)
        return r.stdout.strip()

    def listing(self, run):
        said = self.floor("local", "listing", to_windows(self.empty))
        print(f"run {run}: listing the source alone {self.times['local', 'listing'][-1]:.2f} s"
              f" ({said})", flush=True)

    def medium(self, kind, run):
        """Tessvale's two passes and the floor onto one fresh medium, xcopy's onto another."""
        root = self.s.root / f"{kind}-{run}-tessvale"
        with Media(root, self.s.prefix) as m:
            backup, backup_win, _ = mounted(m, kind)
            self.s.set_settings(backup_path=backup_win)
            copy_win = backup_win + "\\Z" + to_windows(self.source)[2:]
            for name in ("tv_first", "tv_same", "tv_record"):
                settle(self.s.prefix, root)
                with Timer(self.s.prefix, root) as t:
                    code = self.s.run("/b", timeout=PASS_TIMEOUT)
                self.record(kind, name, t)
                n = copied(self.s)
                wanted = self.files if name == "tv_first" else 0
                if code != 0 or n != wanted:
                    print(f"warning: Tessvale's {name} pass ended {code}, {n} files copied of"
                          f" {wanted}: {last_pass(self.s)[:4]}", file=sys.stderr)
            settle(self.s.prefix, root)
            said = self.floor(kind, "floor_both", copy_win, root)
        shutil.rmtree(root, ignore_errors=True)

        root = self.s.root / f"{kind}-{run}-xcopy"
        with Media(root, self.s.prefix) as m:
            backup, backup_win, _ = mounted(m, kind)
            for name in ("xc_first", "xc_same"):
                settle(self.s.prefix, root)
                with Timer(self.s.prefix, root) as t:
                    r = self.s.wine("xcopy", to_windows(self.source), backup_win + "\\Docs",
                                    *XCOPY_FLAGS, timeout=PASS_TIMEOUT)
                self.record(kind, name, t)
                n = re.search(r"(\d+) files?\(s\)? copied", r.stdout, re.I)
                wanted = self.files if name == "xc_first" else 0
                if r.returncode != 0 or not n or int(n.group(1)) != wanted:
                    print(f"warning: xcopy's {name} pass ended {r.returncode}:"
                          f" {r.stdout.strip()[-200:]}", file=sys.stderr)
        shutil.rmtree(root, ignore_errors=True)
        last = {k: self.times[kind, k][-1] for k in
                ("tv_first", "tv_same", "tv_record", "xc_first", "xc_same", "floor_both")}
        print(f"run {run}: {kind}: Tessvale {last['tv_first']:.2f} s then {last['tv_same']:.2f} s"
              f" and {last['tv_record']:.2f} s,"
              f" xcopy {last['xc_first']:.2f} s then {last['xc_same']:.2f} s,"
              f" listing source and copy {last['floor_both']:.2f} s ({said})", flush=True)

    def report(self, kinds, runs):
        listing = self.median("local", "listing")
        print(f"\nmedian of {runs} run(s); listing the source alone (local, tvfloor against an"
              f" empty folder): {listing:.2f} s, CPU {self.median('local', 'listing_cpu'):.2f} s")
        print("CPU: the program's own, its wineserver's and the medium's daemons'\n")
        head = ("medium", "pass", "Tessvale", "xcopy", "TV/xcopy", "TV/listing", "TV CPU",
                "xcopy CPU")
        print("%-16s %-16s %9s %9s %8s %10s %8s %9s" % head)
        for kind in kinds:
            for what, tv, xc in (("first pass", "tv_first", "xc_first"),
                                 ("nothing to copy", "tv_same", "xc_same"),
                                 ("record trusted", "tv_record", None)):
                t, x = self.median(kind, tv), self.median(kind, xc) if xc else None
                by_listing = f"{t / listing:10.2f}" if tv != "tv_first" else f"{'':10}"
                xs = f"{x:8.2f}s {t / x:8.2f}" if x else f"{'':9} {'':8}"
                xcpu = f"{self.median(kind, xc + '_cpu'):8.2f}s" if xc else ""
                print(f"{kind:<16} {what:<16} {t:8.2f}s {xs} {by_listing}"
                      f" {self.median(kind, tv + '_cpu'):7.2f}s {xcpu}")
            both = self.median(kind, "floor_both")
            print(f"{kind:<16} {'listing both':<16} {both:8.2f}s {'':9} {'':8}"
                  f" {both / listing:10.2f} {self.median(kind, 'floor_both_cpu'):7.2f}s"
                  "   (tvfloor: the source and Tessvale's copy)")
        print()
        for kind in kinds:
            ratio = self.median(kind, "tv_first") / self.median(kind, "xc_first")
            print(f"goal {kind}, first pass at most {GOAL_FIRST}x xcopy: {ratio:.2f}x,"
                  f" {'met' if ratio <= GOAL_FIRST else 'NOT met'}")
        if "share" in kinds:
            ratio = self.median("share", "tv_record") / listing
            print(f"goal share, nothing to copy at most {GOAL_SAME}x listing the source alone:"
                  f" {ratio:.2f}x, {'met' if ratio <= GOAL_SAME else 'NOT met'}")


def mounted(m, kind):
    """A fresh medium mounted as the media tests mount it (a share in a network of its own)."""
    return mount(m, kind)


def main():
    parser = argparse.ArgumentParser(description="Tessvale against xcopy onto backup drives")
    parser.add_argument("-r", "--runs", type=int, default=1)
    parser.add_argument("-m", "--media", default="share,share-no-renames,fat32")
    parser.add_argument("tree", nargs="?", default="20000/2000")
    args = parser.parse_args()
    tree = re.fullmatch(r"([1-9]\d*)/([1-9]\d*)", args.tree)
    if not tree or args.runs < 1:
        parser.error("the tree is FILES/FOLDERS, both above 0, and runs at least 1")
    files, folders = map(int, tree.groups())
    kinds = args.media.split(",")
    if any(k not in KINDS for k in kinds):
        sys.exit(f"media: {args.media}: each one of {', '.join(KINDS)}")
    reason = fuse_missing(kinds)
    if reason:
        sys.exit(f"cannot measure here: {reason}")
    for f in (EXE, FLOOR):
        if not f.exists():
            sys.exit(f"no {f}: build first (scripts/build.sh)")
    # Room for one copy of the tree with its folders, whatever the cluster size comes to.
    media.IMAGE_MB = max(media.IMAGE_MB, math.ceil(files * FILE_KB * 2.5 / 1024) + 20)

    # Stopped with a signal, the mounts, the share's server and Wine still go.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    with Session() as s:
        print(f"tree: {files} files of {FILE_KB} KB in {folders} folders; {args.runs} run(s);"
              f" build {BUILD}", flush=True)
        source, source_win = s.folder("src")
        make_tree(str(source), files, folders)
        # A window stays open meanwhile, as the shell's windows do on a Windows desktop: without
        # one, Wine starts its desktop process with every window-showing program and ends it
        # after, adding about 0.1 s to each of Tessvale's runs and to none of xcopy's. It keeps
        # the one wineserver up for every run too, so each run pays only the process start.
        s.procs.append(subprocess.Popen(["wine", "notepad"], env=s.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        s.set_settings(mode=1, folders=[source_win])
        bench = Bench(s, source, files)
        for run in range(1, args.runs + 1):
            bench.listing(run)
            for kind in kinds:
                bench.medium(kind, run)
        for kind in kinds:
            print(f"{kind}: {KINDS[kind]}")
        bench.report(kinds, args.runs)


if __name__ == "__main__":
    main()
