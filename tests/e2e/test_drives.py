"""Backup drives that come and go: the backup folder is known by the id in its identity file, so
a drive back under another letter is found, and another drive's folder, or the empty folder a
drive was mounted on, is never written into. Drive letters are dosdevices links; a drive's
serial and label are Wine's .windows-serial and .windows-label files in its root."""
import re
import subprocess
from pathlib import Path

from tvlib import BACKUP_ID, Session, main, wait_for_window, wait_until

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


def stick_at_e(s):
    """Docs with a.txt, and the stick BACKUP-STICK at E: holding an empty Backup folder."""
    docs, docs_win = s.folder("Docs")
    (docs / "a.txt").write_text("alpha")
    stick = drive(s, "stick", "1234abcd", "BACKUP-STICK")
    (stick / "Backup").mkdir()
    link(s, "e", stick)
    return docs, docs_win, stick


def log_lines(s):
    logs = list(s.prefix.glob("drive_c/users/*/AppData/Local/Marrowick/Tessvale/Tessvale.log"))
    return logs[0].read_text(encoding="utf-8").splitlines() if logs else []


def files_below(folder):
    return sorted(str(p.relative_to(folder)) for p in Path(folder).rglob("*"))


def id_in(folder):
    return re.search(r"^id=([0-9a-f]{32})\r?$", (folder / BACKUP_ID).read_text(), re.M).group(1)


def test_a_drive_under_another_letter_is_found_another_backups_folder_refused():
    with Session() as s:
        docs, docs_win, stick = stick_at_e(s)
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


if __name__ == "__main__":
    main([test_a_drive_under_another_letter_is_found_another_backups_folder_refused,
          test_a_drive_root_whose_stick_is_gone_is_not_written_into])
