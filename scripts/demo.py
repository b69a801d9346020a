#!/usr/bin/env python3
"""A first run of Tessvale under Wine that shows it doing its job: makes a sample folder and a
backup folder in a fresh prefix (build/demo/prefix), lists the folder with /a:, shows the folder
list window, backs up with /b, changes a file and backs up again, and prints what was copied and
the program's log. Without a display it works on a private Xvfb and saves a picture of each
window it opens into build/demo/screenshots.

Run it through `bash scripts/run.sh --demo`, which builds the program first."""
import getpass
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from tvlib import (DRIVER, EXE, SOURCE, display_usable, make_prefix, start_xvfb,  # noqa: E402
                   wait_until, wine_env, wine_processes)

DEMO = Path(os.environ.get("TESSVALE_DEMO", SOURCE / "build" / "demo"))
PREFIX = DEMO / "prefix"
SHOTS = DEMO / "screenshots"
DESKTOP = "TessvaleDemo"
VERSIONS = ".Tessvale versions"  # the backup's tree of older versions
SAMPLE = {
    "Notes.txt": "Things to keep.\r\n",
    "Letters/To the bank.txt": "Dear Sir or Madam,\r\n",
    "Letters/Übersicht 2026.txt": "Names in any script are backed up.\r\n",
    "Photos/Holiday/Beach.jpg": "(not really a picture)",
}


def shown(path):
    """A path as the reader finds it: from the source folder where it lies there."""
    return path.relative_to(SOURCE) if path.is_relative_to(SOURCE) else path


class Demo:
    def __init__(self):
        self.xvfb = None
        if not display_usable():
            self.xvfb, os.environ["DISPLAY"] = start_xvfb()
        self.headless = self.xvfb is not None
        shutil.rmtree(DEMO, ignore_errors=True)
        PREFIX.mkdir(parents=True)
        make_prefix(PREFIX)
        self.env = wine_env(PREFIX)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        self.shots = []

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=10)

    def wine(self, *args, desktop=False, wait=True):
        command = ["wine"] + (["explorer", f"/desktop={DESKTOP},1024x768"] if desktop else []) + list(args)
        proc = subprocess.Popen(command, env=self.env,
                                stdout=subprocess.PIPE if wait else subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, text=True, errors="replace")
        if not wait:
            return proc
        out, _ = proc.communicate(timeout=300)
        return out

    def driver(self, *args):
        return self.wine(str(DRIVER), "--desktop", DESKTOP, *map(str, args)).splitlines()

    def shoot(self, window, name):
        """Without a display nobody sees the window: save its picture."""
        if not self.headless:
            return
        rect = self.driver("rect", window)
        if not rect or rect[0].startswith("error"):
            return
        left, top, width, height = map(int, rect[0].split()[:4])
        time.sleep(0.7)  # let it finish painting
        SHOTS.mkdir(parents=True, exist_ok=True)
        path = SHOTS / f"{name}.png"
        subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root", "-crop",
                        f"{width}x{height}+{max(left, 0)}+{max(top, 0)}", "+repage", str(path)],
                       check=True)
        self.shots.append(path)
        print(f"   picture of the window: {shown(path)}")

    def run(self):
        drive_c = PREFIX / "drive_c"
        sample, backup = drive_c / "Demo" / "Documents", drive_c / "Demo" / "Backup"
        for name, text in SAMPLE.items():
            (sample / name).parent.mkdir(parents=True, exist_ok=True)
            (sample / name).write_text(text, encoding="utf-8")
        backup.mkdir(parents=True)  # Tessvale never creates the backup folder itself
        print(f"1. A sample folder C:\\Demo\\Documents with {len(SAMPLE)} files and an empty backup "
              f"folder C:\\Demo\\Backup, in the Wine prefix {shown(PREFIX)}")
        key = r"HKCU\Software\Marrowick\Tessvale\StartUp"
        self.wine("reg", "add", key, "/v", "BackUpPath", "/d", r"C:\Demo\Backup", "/f")
        self.wine("reg", "add", key, "/v", "BackUpType", "/d", "1", "/f")  # Quick: back up, end

        self.wine(str(EXE), r"/a:C:\Demo\Documents")
        print("2. Tessvale.exe /a:C:\\Demo\\Documents listed the folder (what the folder's "
              "\"Add to list of folders to backup\" verb runs)")

        main = self.wine(str(EXE), desktop=True, wait=False)
        window = wait_until(lambda: self.found("Tessvale@#32770"), 90, step=0.5,
                            what="the folder list window")
        items = self.driver("items", window, 611)[1:]
        print(f"3. The folder list window lists: {', '.join(items)}")
        self.shoot(window, "folder-list")
        self.driver("click", window, 614)  # Close: saves the list and ends the program
        main.wait(timeout=60)

        self.back_up("4. Tessvale.exe /b backed up the list (Quick mode)")
        time.sleep(1.1)  # file times count to the second: the change must be newer
        (sample / "Notes.txt").write_text("Things to keep, and one more.\r\n", encoding="utf-8")
        self.back_up("5. After Notes.txt changed, a second pass")

        log = drive_c / "users" / getpass.getuser() / "AppData" / "Local" / "Marrowick" / "Tessvale" / "Tessvale.log"
        if log.exists():
            print(f"6. The program's log, {shown(log)}:")
            for line in log.read_text(encoding="utf-8-sig", errors="replace").splitlines()[-20:]:
                print("   " + line)
        print(f"The backup folder is {shown(backup)}; run it yourself with "
              f"WINEPREFIX={PREFIX} wine {shown(EXE)}")
        if self.headless:
            print(f"No display: the pictures of the windows are in {shown(SHOTS)}")
        # The demo worked when the backup holds each sample file as it is now.
        mirror = backup / "C" / "Demo" / "Documents"
        missing = [name for name in SAMPLE
                   if not (mirror / name).is_file()
                   or (mirror / name).read_bytes() != (sample / name).read_bytes()]
        for name in missing:
            print(f"Not in the backup as it is now: {name}")
        return 1 if missing else 0

    def found(self, ref):
        out = self.driver("wait", ref, 1000)
        return out[0] if out and out[0].startswith("0x") else None

    @staticmethod
    def backup_files(backup):
        """The user's files in the backup and the older versions kept of them, not the program's
        own files there (its temporary copies, pass marker and thinning stamp: "~tv...")."""
        return {p: p.stat().st_mtime for p in backup.rglob("*")
                if p.is_file() and not p.name.lower().startswith("~tv")}

    def back_up(self, title):
        backup = PREFIX / "drive_c" / "Demo" / "Backup"
        before = self.backup_files(backup)
        proc = self.wine(str(EXE), "/b", desktop=True, wait=False)
        # A driver started while the desktop is still being made can leave that desktop hanging:
        # look for the window only once the program runs.
        while proc.poll() is None and not self.tessvale_running():
            time.sleep(0.05)
        # Only while the program runs: a driver that keeps coming to the desktop keeps the
        # desktop, and the start command with it, from ending.
        progress = None
        while not progress and self.tessvale_running():
            progress = self.progress_window()
        if progress:
            self.shoot(progress, "progress")
        proc.wait(timeout=300)
        after = self.backup_files(backup)
        new = sorted(p for p in after if before.get(p) != after[p])
        versions = [p for p in new if p.relative_to(backup).parts[0] == VERSIONS]
        copied = [p for p in new if p not in versions]
        print(f"{title} copied {len(copied)} file(s):")
        for p in copied:
            print(f"   {p.relative_to(backup)}  ({p.stat().st_size} bytes)")
        for p in versions:
            print(f"   and kept the copy it replaced as an older version: {p.relative_to(backup)}")

    def tessvale_running(self):
        return "tessvale.exe" in wine_processes(PREFIX)

    def progress_window(self):
        for line in self.driver("windows"):
            parts = line.split(" ", 3)
            untitled = len(parts) == 3 or parts[3] == ""
            if len(parts) >= 3 and parts[1] == "#32770" and parts[2] == "visible" and untitled:
                return parts[0]
        return None


if __name__ == "__main__":
    for needed in (EXE, DRIVER):
        if not needed.exists():
            sys.exit(f"{needed} is missing: run bash scripts/build.sh first")
    demo = Demo()
    try:
        code = demo.run()
    finally:
        demo.close()
    sys.exit(code)
