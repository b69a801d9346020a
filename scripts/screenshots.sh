#!/usr/bin/env bash
# Photographs Tessvale's windows under Wine on Xvfb into docs/images/: the folder list window,
# the settings dialog with its Leave out dialog, the folder picker, the About box, the tray monitor,
# the progress window of a backup, the Restore window and the Backup history window, at 100%
# (name.png) and at 150% (name-150.png: 144 pixels per inch). `scripts/screenshots.sh restore` or
# `scripts/screenshots.sh history` (or `verify`, the Verify backup dialog) retakes only that window's; `scripts/screenshots.sh setup` only
# the folder list (empty, then set up) and settings. Uses the build in $TESSVALE_BUILD (default
# build/win); leave DISPLAY unset for a
# private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
export TESSVALE_SOURCE=$PWD
export TESSVALE_BUILD=${TESSVALE_BUILD:-$PWD/build/win}
OUT=$PWD/docs/images
mkdir -p "$OUT"
PYTHONPATH=$PWD/tests/e2e OUT=$OUT ONLY=${1:-} python3 - <<'PY'
import os, subprocess, time
from datetime import datetime, timezone
from tvlib import Session, wait_until

OUT = os.environ["OUT"]
SUFFIX = ""


def scaled_session(dpi, size="1024x768"):
    """A session whose programs see the screen at dpi pixels per inch (96 is 100%)."""
    s = Session(size=size)
    s.wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
           "/d", str(dpi), "/f", check=True)
    return s


def handle_of(s, predicate):
    def find():
        try:  # the first call may hang while the desktop is being made
            lines = s.driver("windows", check=False, timeout=15)
        except subprocess.TimeoutExpired:
            return None
        for line in lines:
            parts = line.split(" ", 3)
            if len(parts) >= 3 and parts[2] == "visible" and predicate(parts[1], parts[3] if len(parts) > 3 else ""):
                return parts[0]
        return None
    return wait_until(find, 60, step=0.2, what="a window")


def shoot(s, window, name, margin=8, settle=0.7):
    """The window with a little of the desktop around it."""
    left, top, width, height = map(int, s.driver("rect", window)[0].split()[:4])
    time.sleep(settle)  # let the window finish painting; only the picture depends on it
    name += SUFFIX
    full = os.path.join(OUT, name + ".full.png")
    s.screenshot(full)
    subprocess.run(["convert", full, "-crop",
                    f"{width + 2 * margin}x{height + 2 * margin}+{max(left - margin, 0)}+{max(top - margin, 0)}",
                    "+repage", os.path.join(OUT, name + ".png")], check=True)
    os.remove(full)
    print("wrote", os.path.join(OUT, name + ".png"))


def shoot_restore(dpi):
    """The Restore window at a found file with two older versions, one chosen; the question asked
    before a file the backup does not hold is replaced; the search results."""
    with scaled_session(dpi) as s:
        c = s.prefix / "drive_c"
        def put(path, text, when):
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
            os.utime(path, (when.timestamp(), when.timestamp()))
        days = [datetime(2026, 12, d, 9, 30, tzinfo=timezone.utc) for d in (1, 4, 9, 12)]
        docs = c / "Data" / "Documents"
        kept = c / "Backup" / ".Tessvale versions" / "C" / "Data" / "Documents"
        for name, size in (("Budget 2027.xlsx", 48000), ("Letter to the council.docx", 21000),
                           ("Notes.txt", 900), ("Report.docx", 184000)):
            put(docs / name, "x" * size, days[2])
        put(docs / "Old plan.docx", "z" * 30000, days[0])  # deleted from the source after the pass
        put(docs / "Letters" / "To Anna.docx", "w" * 12000, days[1])
        (c / "Backup").mkdir()
        s.set_settings(backup_path=r"C:\Backup", mode=1, folders=[r"C:\Data\Documents"])
        assert s.run("/b") == 0  # the copies, each with when the pass made it
        (docs / "Old plan.docx").unlink()
        for day in days[:2]:
            put(kept / f"Report ({day:%Y-%m-%d %H%M%S} UTC).docx", "y" * 150000, day)
        s.start(r"/restore:C:\Data\Documents\Report.docx")
        window = handle_of(s, lambda cls, title: cls == "#32770" and title == "Restore files - Tessvale")
        wait_until(lambda: "older version" in " ".join(s.driver("items", window, 764)), 60,
                   what="the backup read")
        wait_until(lambda: "deleted from source" in " ".join(s.driver("items", window, 764)), 30,
                   what="the sources looked at")
        s.driver("select", window, 766, 1)
        shoot(s, window, "restore")
        # Notes.txt edited after the last pass: Restore asks before it replaces it.
        put(docs / "Notes.txt", "edited " * 200, days[3])
        s.driver("select", window, 764, [line.split("\t")[0] for line in
                                         s.driver("items", window, 764)[1:]].index("Notes.txt"))
        s.driver("click", window, 767)
        ask = s.wait_window("Replace a file the backup does not hold?@#32770", 30000)
        shoot(s, ask, "restore-ask")
        s.driver("click", ask, "Cancel")
        s.driver("settext", window, 761, "*.docx")
        s.driver("click", window, 1)
        wait_until(lambda: "Letters" in " ".join(s.driver("items", window, 764)), 30,
                   what="the search results")
        s.driver("select", window, 764, 0)
        shoot(s, window, "restore-find")


def shoot_setup(dpi):
    """The folder list of a first start, telling what is missing; the folder list set up."""
    with scaled_session(dpi) as s:
        s.start()
        main = handle_of(s, lambda cls, title: cls == "#32770" and title == "Tessvale")
        shoot(s, main, "folder-list-empty")
    with scaled_session(dpi) as s:
        data = s.prefix / "drive_c" / "Data"
        for name in ("Documents/Letters", "Pictures", "Projects/tessvale", "Backup"):
            (data / name).mkdir(parents=True, exist_ok=True)
        s.set_settings(backup_path=r"C:\Data\Backup", mode=2, freq=30,
                       folders=[r"C:\Data\Documents", r"C:\Data\Pictures", r"C:\Data\Projects"])
        s.start()
        main = handle_of(s, lambda cls, title: cls == "#32770" and title == "Tessvale")
        shoot(s, main, "folder-list")
        s.driver("click", main, 615)
        settings = s.wait_window("Tessvale settings@#32770")
        shoot(s, settings, "settings")


def shoot_history(dpi):
    """The Backup history window after real passes: two complete ones, one with failures (chosen,
    its failures shown) and one that found no backup folder."""
    with scaled_session(dpi, "1280x960") as s:
        c = s.prefix / "drive_c"
        docs = c / "Data" / "Documents"
        for folder in ("Letters", "Budget", "Photos"):
            for n in range(12):
                path = docs / folder / f"{folder.lower()} {n:02}.txt"
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text("x" * 2000)
        (c / "Backup").mkdir()
        s.set_settings(backup_path=r"C:\Backup", mode=1, folders=[r"C:\Data\Documents"])
        s.run("/b")
        # Two backup copies made read-only: the next pass cannot replace them.
        copies = c / "Backup" / "C" / "Data" / "Documents"
        for name in ("Letters/letters 03.txt", "Budget/budget 07.txt"):
            (docs / name).write_text("changed")
            os.utime(docs / name, (time.time() + 5, time.time() + 5))
            (copies / name).chmod(0o444)
        (docs / "Letters" / "letters 12.txt").write_text("new")
        s.run("/b")
        s.set_settings(backup_path=r"E:\Backup")
        s.run("/b")
        s.set_settings(backup_path=r"C:\Backup")
        for name in ("Letters/letters 03.txt", "Budget/budget 07.txt"):
            (copies / name).chmod(0o644)
        s.run("/b")
        s.start("/history")
        window = handle_of(s, lambda cls, title: cls == "#32770" and title == "Backup history - Tessvale")
        wait_until(lambda: len(s.driver("items", window, 783)) == 5, 60, what="the history read")
        s.driver("select", window, 783, 2)
        wait_until(lambda: "Failures" in " ".join(s.driver("text", window, 785)), 30,
                   what="the chosen pass's failures")
        shoot(s, window, "history")


def shoot_verify(dpi):
    with scaled_session(dpi) as s:
        s.set_settings(backup_path=r"C:\Backup", mode=1, folders=[r"C:\Data"])
        s.start()
        main = handle_of(s, lambda cls, title: cls == "#32770" and title == "Tessvale")
        s.driver("command", main, 703)  # File > Verify backup...
        verify = s.wait_window("Verify backup@#32770")
        shoot(s, verify, "verify")
        s.driver("click", verify, 2)
        s.driver("gone", "Verify backup@#32770")


def shoot_all(dpi):
    only = os.environ.get("ONLY")
    if only in ("", "verify"):
        shoot_verify(dpi)
    if only == "verify":
        return
    if only == "setup":
        shoot_setup(dpi)
        return
    if only in ("", "history"):
        shoot_history(dpi)
    if only == "history":
        return
    shoot_restore(dpi)
    if only == "restore":
        return
    shoot_setup(dpi)
    with scaled_session(dpi) as s:
        data = s.prefix / "drive_c" / "Data"
        for name in ("Documents/Letters", "Pictures", "Projects/tessvale"):
            (data / name).mkdir(parents=True, exist_ok=True)
        s.set_settings(backup_path=r"D:\Backup", mode=2, freq=30,
                       folders=[r"C:\Data\Documents", r"C:\Data\Pictures", r"C:\Data\Projects"])
        s.start()
        main = handle_of(s, lambda cls, title: cls == "#32770" and title == "Tessvale")

        s.driver("click", main, 615)
        settings = s.wait_window("Tessvale settings@#32770")
        s.driver("click", settings, 672)  # Leave out...
        leave_out = s.wait_window("Leave out@#32770")
        s.driver("settext", leave_out, 683, "node_modules\\")
        s.driver("click", leave_out, 684)
        shoot(s, leave_out, "leave-out")
        s.driver("click", leave_out, 2)
        s.driver("gone", "Leave out@#32770")
        s.driver("click", settings, 2)
        s.driver("gone", "Tessvale settings@#32770")

        s.driver("select", main, 611, 0)
        s.driver("click", main, 612)
        picker = s.wait_window("Browse for Folder@#32770")
        s.driver("treeselect", picker, "Desktop/My Computer/(C:)/Data/Documents/Letters", check=False)
        shoot(s, picker, "folder-picker")
        s.driver("click", picker, "Cancel")
        s.driver("gone", picker)

        s.driver("command", main, 736)
        about = handle_of(s, lambda cls, title: cls == "#32770" and title.startswith("About"))
        shoot(s, about, "about")
        s.driver("post", about, 0x10, 0, 0)

    with scaled_session(dpi) as s:
        # The tray monitor in Schedule mode, restored from the notification area.
        (s.prefix / "drive_c" / "Backup").mkdir()
        s.set_settings(backup_path=r"C:\Backup", mode=2, freq=60, folders=[r"C:\Data"])
        s.start("/b")
        monitor = s.wait_window("Tessvale@#32770")
        wait_until(lambda: "Next backup" in " ".join(s.driver("text", monitor, 402)), 30,
                   what="the countdown")
        s.driver("command", monitor, 421)  # the pop-up menu's Restore
        wait_until(lambda: int(s.driver("rect", monitor)[0].split()[0]) < 1024, 30,
                   what="the restored window")
        shoot(s, monitor, "tray-monitor")

    with scaled_session(dpi) as s:
        source = s.prefix / "drive_c" / "Data" / "Documents"
        for folder in range(200):
            d = source / f"Folder {folder:02}"
            d.mkdir(parents=True, exist_ok=True)
            for n in range(100):
                (d / f"note {n:03}.txt").write_bytes(b"x" * 4096)
        (s.prefix / "drive_c" / "Backup").mkdir()  # the program never creates the backup folder
        s.set_settings(backup_path=r"C:\Backup", mode=1, folders=[r"C:\Data\Documents"])
        # The folder list window first, so the desktop is up before the short backup pass starts.
        s.start()
        handle_of(s, lambda cls, title: cls == "#32770" and title == "Tessvale")
        s.start("/b")
        progress = handle_of(s, lambda cls, title: cls == "#32770" and title == "")
        shoot(s, progress, "progress", settle=0.5)
        # A picture taken after the pass ended shows what lay behind the window: say so.
        if s.driver("wait", progress, 0, check=False)[:1] != [progress]:
            print("warning: the backup pass ended before its picture was taken; run again")

for dpi, SUFFIX in ((96, ""), (144, "-150")):
    shoot_all(dpi)
PY
