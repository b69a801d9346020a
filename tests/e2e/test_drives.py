"""Backup drives that come and go: the backup folder is known by the id in its identity file, so
a drive back under another letter is found, and another drive's folder, or the empty folder a
drive was mounted on, is never written into. Drive letters are dosdevices links; a drive's
serial and label are Wine's .windows-serial and .windows-label files in its root."""
import re
import subprocess
import time
from pathlib import Path

from test_tray import MONITOR, history, wait_monitor
from tvlib import BACKUP_ID, EXE, Session, main, to_windows, wait_for_window, wait_until

STARTUP = r"HKCU\Software\Marrowick\Tessvale\StartUp"
OTHER_ID = "fedcba9876543210fedcba9876543210"
RESTORE, RESTORE_STATUS = "Restore files - Tessvale@#32770", 772


def drive(s, name, serial=None, label=None):
    root = s.root / name
    root.mkdir()
    if serial:
        (root / ".windows-serial").write_text(serial + "\n")
    if label:
        (root / ".windows-label").write_text(label + "\n")
    return root


def link(s, letter, folder, restart=True):
    dev = s.prefix / "dosdevices" / f"{letter}:"
    if dev.is_symlink():
        dev.unlink()
    if folder is not None:
        dev.symlink_to(folder)
    # Wine's mount manager reads the drives (and their serials and labels) when it starts, as
    # Windows learns of a drive when it is plugged in. Paths through the letter follow the link
    # at once, so a running program sees the drive go and come back without it.
    if restart:
        subprocess.run(["wineserver", "-k"], env=s.env, stderr=subprocess.DEVNULL)


def log_lines(s):
    logs = list(s.prefix.glob("drive_c/users/*/AppData/Local/Marrowick/Tessvale/Tessvale.log"))
    return logs[0].read_text(encoding="utf-8").splitlines() if logs else []


def files_below(folder):
    return sorted(str(p.relative_to(folder)) for p in Path(folder).rglob("*"))


def id_in(folder):
    return re.search(r"^id=([0-9a-f]{32})\r?$", (folder / BACKUP_ID).read_text(), re.M).group(1)


def test_a_drive_under_another_letter_is_found_another_backups_folder_refused():
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        (docs / "a.txt").write_text("alpha")
        stick = drive(s, "stick", "1234abcd", "BACKUP-STICK")
        (stick / "Backup").mkdir()
        link(s, "e", stick)
        # Settings made before ids were kept: the empty folder is adopted and given one.
        s.set_settings(backup_path="E:\\Backup", folders=[docs_win])
        assert s.run("/b") == 0
        values = s.reg_values(STARTUP)
        assert values["BackUpId"] == id_in(stick / "Backup")
        assert values["BackUpLabel"] == "BACKUP-STICK", values
        assert values["BackUpSerial"] == "1234ABCD"
        # The Restore window names the backup drive by its label, as the folder list does.
        s.start("/restore")
        window = wait_for_window(s, RESTORE, timeout=90)
        shown = "1 file and 0 older versions in the backup E:\\Backup on BACKUP-STICK."
        wait_until(lambda: s.driver("text", window, RESTORE_STATUS) == [shown], timeout=60,
                   what="the backup read, with its drive's label")

        # The stick comes back as F:.
        link(s, "e", None)
        link(s, "f", stick)
        (docs / "b.txt").write_text("beta")
        assert s.run("/b") == 0
        assert s.reg_values(STARTUP)["BackUpPath"] == "F:\\Backup"
        assert (stick / "Backup" / "Z" / docs.relative_to("/") / "b.txt").read_text() == "beta"
        moved = "The backup drive is now F: (it was E:): F:\\Backup"
        assert sum(moved in line for line in log_lines(s)) == 1
        assert s.run("/b") == 0
        assert sum(moved in line for line in log_lines(s)) == 1  # told once

        # Another drive at E: holding another backup's folder, the settings pointing there.
        other = drive(s, "other")
        (other / "Backup").mkdir()
        (other / "Backup" / BACKUP_ID).write_text(
            f"Tessvale backup folder\r\nid={OTHER_ID}\r\ncomputer=X\r\nuser=y\r\ncreated=1\r\n")
        link(s, "f", None)
        link(s, "e", other)
        s.reg_set(STARTUP, "BackUpPath", "E:\\Backup")
        before = files_below(other)
        assert s.run("/b") == 2
        assert files_below(other) == before
        assert any("E:\\Backup belongs to another backup" in line for line in log_lines(s))

        # An empty drive at E: is no backup folder: missing, nothing made.
        empty = drive(s, "empty")
        link(s, "e", empty)
        assert s.run("/b") == 2
        assert files_below(empty) == []


def test_a_drive_root_whose_stick_is_gone_is_not_written_into():
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        (docs / "a.txt").write_text("alpha")
        stick = drive(s, "stick", "5678ef01", "STICK")
        (stick / "Z").mkdir()  # a backup made before ids were kept
        link(s, "f", stick)
        s.set_settings(backup_path="F:\\", folders=[docs_win])
        assert s.run("/b") == 0
        assert s.reg_values(STARTUP)["BackUpId"] == id_in(stick)
        # Unplugged: its empty mount folder stays where it was.
        mount = drive(s, "mount")
        link(s, "f", mount)
        assert s.run("/b") == 2
        assert files_below(mount) == []
        # Settings without an id: an empty drive root is not adopted either.
        s.reg_set(STARTUP, "BackUpId", "")
        assert s.run("/b") == 2
        assert files_below(mount) == []


BACK_UP_NOW = 405  # the monitor window's button


def passes(s, since=0):
    """(cause, outcome, started) of each pass on record after the first since, oldest first."""
    return [(r["cause"], r["outcome"], int(r["started"])) for r in history(s)][since:]


def test_the_backup_drive_plugged_in_again_gives_one_pass():
    """Schedule mode: the stick unplugged, a scheduled pass misses it; plugged in again, one pass
    within 10 s (Wine sends no message of the drive: the monitor's look finds it). Then the stick
    unplugged and plugged in again with a burst of the system's volume messages: one pass."""
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        (docs / "a.txt").write_text("alpha")
        stick = drive(s, "stick", "1234abcd", "BACKUP-STICK")
        (stick / "Backup").mkdir()
        link(s, "e", stick)
        s.set_settings(backup_path="E:\\Backup", mode=1, folders=[docs_win])
        assert s.run("/b") == 0  # the folder gets its id
        quick = len(passes(s))
        mirror = stick / "Backup" / "Z" / docs.relative_to("/")
        link(s, "e", None)
        s.set_settings(mode=2, freq=1)
        s.start("/b")
        window = wait_monitor(s)
        missed = ("schedule", "backup folder missing")
        wait_until(lambda: [p[:2] for p in passes(s, quick)] == [missed], timeout=150,
                   what="the scheduled pass missing the stick")

        (docs / "b.txt").write_text("beta")
        plugged = time.time()
        link(s, "e", stick, restart=False)
        back = ("backup folder back", "complete")
        wait_until(lambda: len(passes(s, quick)) > 1, timeout=60, what="a pass once the stick is back")
        assert [p[:2] for p in passes(s, quick)] == [missed, back], passes(s, quick)
        assert passes(s, quick)[1][2] - plugged <= 10, "the pass started within 10 s"
        assert (mirror / "b.txt").read_text() == "beta"

        # Unplugged again: Back up now misses it. Plugged in with 20 volume messages.
        link(s, "e", None, restart=False)
        s.driver("click", window, BACK_UP_NOW)
        by_hand = ("back up now", "backup folder missing")
        wait_until(lambda: len(passes(s, quick)) > 2, timeout=60, what="Back up now missing the stick")
        (docs / "c.txt").write_text("gamma")
        link(s, "e", stick, restart=False)
        s.driver("volumes", window, 20, "E")
        wait_until(lambda: len(passes(s, quick)) > 3, timeout=60, what="a pass once the stick is back")
        assert (mirror / "c.txt").read_text() == "gamma"
        # One pass only: a pass asked for after it is the next one on record.
        s.driver("click", window, BACK_UP_NOW)
        wait_until(lambda: len(passes(s, quick)) > 4, timeout=60, what="the last Back up now")
        assert [p[:2] for p in passes(s, quick)] == [missed, back, by_hand, back,
                                               ("back up now", "complete")], passes(s, quick)
        lines = [l for l in log_lines(s) if "Backup started" in l or "Backup stopped" in l]
        assert len(lines) == 6, lines  # the first Quick pass and these five


def balloons(s):
    return [l for l in s.driver("windows") if " tooltips_class32 visible" in l]


def balloon_text(s):
    return s.driver("tooltip", balloons(s)[0].split()[0])


def test_a_quick_start_without_its_backup_drive_tells_so_and_leaves_the_pass_to_the_monitor():
    """Without a monitor the Quick start tells that the stick is not connected (nothing was backed
    up); with one running, it leaves the pass to it, which tells that the backup will run when the
    stick is back, and runs it then."""
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        (docs / "a.txt").write_text("alpha")
        stick = drive(s, "stick", "1234abcd", "BACKUP-STICK")
        (stick / "Backup").mkdir()
        link(s, "e", stick)
        s.set_settings(backup_path="E:\\Backup", mode=1, folders=[docs_win])
        assert s.run("/b") == 0  # the folder gets its id
        quick = len(passes(s))
        link(s, "e", None)
        s.start("/b")
        wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--name", f"^{s.desktop} - Wine desktop"],
            capture_output=True).returncode == 0, timeout=60, what="the Wine desktop")
        wait_until(lambda: balloons(s), timeout=60, what="the Quick start's balloon")
        assert balloon_text(s) == [
            "The backup drive BACKUP-STICK is not connected: nothing was backed up. The backup "
            "will run at the next logon with it connected, or with Back up now."]
        s.driver("gone", "*@TessvaleQuickNotice", 30000)
        assert passes(s, quick) == [("logon", "backup folder missing", passes(s, quick)[0][2])]

        # A monitor runs (started in Schedule mode, Quick mode stored since).
        s.set_settings(mode=2, freq=60)
        s.start("/b")
        window = wait_monitor(s)
        s.set_settings(mode=1)
        assert int(s.driver("run", 30000, to_windows(EXE), "/b")[0]) == 0
        wait_until(lambda: len(passes(s, quick)) > 1, timeout=60, what="the monitor's pass")
        assert passes(s, quick)[1][:2] == ("logon", "backup folder missing"), passes(s, quick)
        wait_until(lambda: balloons(s), timeout=60, what="the monitor's balloon")
        assert balloon_text(s) == [
            "The backup drive BACKUP-STICK is not connected. The backup will run when it is."]
        (docs / "b.txt").write_text("beta")
        link(s, "e", stick, restart=False)
        wait_until(lambda: len(passes(s, quick)) > 2, timeout=60, what="a pass once it is back")
        assert passes(s, quick)[2][:2] == ("backup folder back", "complete"), passes(s, quick)
        mirror = stick / "Backup" / "Z" / docs.relative_to("/")
        assert (mirror / "b.txt").read_text() == "beta"
        assert s.driver("text", window, 402)[0].startswith("Next backup in ")


if __name__ == "__main__":
    main([test_a_drive_under_another_letter_is_found_another_backups_folder_refused,
          test_a_drive_root_whose_stick_is_gone_is_not_written_into,
          test_the_backup_drive_plugged_in_again_gives_one_pass,
          test_a_quick_start_without_its_backup_drive_tells_so_and_leaves_the_pass_to_the_monitor])
