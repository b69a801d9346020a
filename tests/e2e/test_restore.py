"""The Restore window end to end: opened from the folder list's menu, a file found by name, an
older version restored over an edited file (which is kept as a version first), /restore:PATH
opening at a folder, whose state at a chosen time is restored, and a backup shown from a pass's
records that a listing then corrects."""
import os
from datetime import datetime, timezone

from tvlib import Session, main, wait_for_window, wait_until

RESTORE = "Restore files - Tessvale@#32770"
MAIN = "Tessvale@#32770"
FIND, FIND_BUTTON, PLACE, ITEMS, VERSIONS = 761, 1, 762, 764, 766
RESTORE_BUTTON, WHEN, AS_OF, STATUS = 767, 770, 771, 772
MENU_RESTORE = 701
VERSIONS_FOLDER = ".Tessvale versions"

DAY1 = datetime(2026, 12, 1, 8, 0, 0, tzinfo=timezone.utc)
DAY2 = datetime(2026, 12, 5, 8, 0, 0, tzinfo=timezone.utc)
DAY3 = datetime(2026, 12, 9, 8, 0, 0, tzinfo=timezone.utc)


def put(path, text, when):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    os.utime(path, (when.timestamp(), when.timestamp()))


def version_name(name, when):
    stem, dot, ext = name.rpartition(".")
    return f"{stem} ({when:%Y-%m-%d %H%M%S} UTC){dot}{ext}"


def make_backup(s):
    """C:\\Docs as backed up: report.txt with a version of DAY1 and its copy of DAY2, edited since
    (DAY3); Sub\\plan.txt backed up on DAY2 and deleted from the source since."""
    c = s.prefix / "drive_c"
    put(c / "Docs" / "report.txt", "edited on day 3", DAY3)
    (c / "Docs" / "Sub").mkdir(parents=True)
    put(c / "Backup" / "C" / "Docs" / "report.txt", "day 2", DAY2)
    put(c / "Backup" / "C" / "Docs" / "Sub" / "plan.txt", "plan of day 2", DAY2)
    versions = c / "Backup" / VERSIONS_FOLDER / "C" / "Docs"
    put(versions / version_name("report.txt", DAY1), "day 1", DAY1)
    s.set_settings(backup_path=r"C:\Backup", mode=1, folders=[r"C:\Docs"])
    return c, versions


def items(s, window, list_id=ITEMS):
    return s.driver("items", window, list_id)[1:]


def status(s, window):
    return " ".join(s.driver("text", window, STATUS))


def read_backup(s, window):
    wait_until(lambda: "in the backup" in status(s, window), 60, what="the backup read")


def test_find_a_file_and_restore_an_older_version():
    with Session() as s:
        c, versions = make_backup(s)
        s.start()
        main_window = wait_for_window(s, MAIN, timeout=90)
        s.driver("command", main_window, MENU_RESTORE)  # File > Restore files...
        window = wait_for_window(s, RESTORE, timeout=90)
        read_backup(s, window)
        assert "2 files and 1 older version" in status(s, window), status(s, window)

        s.driver("settext", window, FIND, "REP*.txt")
        s.driver("click", window, FIND_BUTTON)
        wait_until(lambda: [i.split("\t")[0] for i in items(s, window)] == ["report.txt"], 10,
                   what="the file found")
        s.driver("select", window, ITEMS, 0)
        found = wait_until(lambda: items(s, window, VERSIONS), 10, what="its versions")
        assert [v.split("\t")[-1] for v in found] == ["current backup copy", "older version"], found
        assert "in C:\\Docs" in items(s, window)[0], items(s, window)

        s.driver("select", window, VERSIONS, 1)
        s.driver("click", window, RESTORE_BUTTON)
        wait_until(lambda: (c / "Docs" / "report.txt").read_text() == "day 1", 30,
                   what="the older version restored")
        assert int((c / "Docs" / "report.txt").stat().st_mtime) == int(DAY1.timestamp())
        # The edited file was kept as a version before it was replaced.
        kept = versions / version_name("report.txt", DAY3)
        assert kept.read_text() == "edited on day 3"
        assert sorted(p.name for p in (c / "Docs").iterdir()) == ["Sub", "report.txt"]
        wait_until(lambda: "1 file restored" in status(s, window), 30, what="the summary")
        log = (c / "users").rglob("Tessvale.log")
        lines = "\n".join(p.read_text(encoding="utf-8") for p in log)
        assert "Restore started" in lines and "1 file restored" in lines, lines


def test_restore_path_opens_at_a_folder_and_restores_it_as_it_was():
    with Session() as s:
        c, _ = make_backup(s)
        s.start(r"/restore:C:\Docs\Sub")
        window = wait_for_window(s, RESTORE, timeout=90)
        wait_until(lambda: s.driver("text", window, PLACE) == [r"C:\Docs\Sub"], 60,
                   what="the window at C:\\Docs\\Sub")
        wait_until(lambda: "deleted from source" in " ".join(items(s, window)), 30,
                   what="plan.txt marked deleted from its source")

        s.driver("click", window, "&Up")
        wait_until(lambda: s.driver("text", window, PLACE) == [r"C:\Docs"], 10, what="C:\\Docs")
        # C:\Docs as it was on day 1 (with no folder chosen in the list, the one shown): report.txt
        # of day 1; plan.txt did not exist then and stays gone.
        s.driver("select", window, ITEMS, -1)
        s.driver("setdatetime", window, WHEN, f"{DAY1.astimezone():%Y-%m-%d %H:%M:%S}")
        s.driver("click", window, AS_OF)
        s.driver("answer", "Tessvale@#32770", "&Yes", 20000)
        wait_until(lambda: (c / "Docs" / "report.txt").read_text() == "day 1", 30,
                   what="the folder restored as it was")
        assert not (c / "Docs" / "Sub" / "plan.txt").exists()


def test_shown_from_the_records_and_corrected_by_the_listing():
    """After a pass, the window shows the backup from its records; a copy put into the backup
    by hand, which no record knows, comes with the listing, and /restore:PATH naming it opens
    there once the listing is in."""
    with Session() as s:
        c = s.prefix / "drive_c"
        put(c / "Docs" / "Report.TXT", "report", DAY1)
        put(c / "Docs" / "Sub" / "plan.txt", "plan", DAY1)
        (c / "Backup").mkdir()
        s.set_settings(backup_path=r"C:\Backup", mode=1, folders=[r"C:\Docs"])
        assert s.run("/b") == 0
        put(c / "Backup" / "C" / "Docs" / "Sub" / "by hand.txt", "put there by hand", DAY2)

        s.start(r"/restore:C:\Docs\Sub\by hand.txt")
        window = wait_for_window(s, RESTORE, timeout=90)
        wait_until(lambda: s.driver("text", window, PLACE) == [r"C:\Docs\Sub"], 60,
                   what="the window at C:\\Docs\\Sub")
        wait_until(lambda: "in the backup" in status(s, window)
                   and "Checking" not in status(s, window), 60, what="the listing in")
        names = [i.split("\t")[0] for i in items(s, window)]
        assert names == ["by hand.txt", "plan.txt"], names
        assert "3 files and 0 older versions" in status(s, window), status(s, window)
        s.driver("click", window, "&Up")
        wait_until(lambda: [i.split("\t")[0] for i in items(s, window)][-1:] == ["Report.TXT"],
                   10, what="the name as written")


if __name__ == "__main__":
    main([test_find_a_file_and_restore_an_older_version,
          test_restore_path_opens_at_a_folder_and_restores_it_as_it_was,
          test_shown_from_the_records_and_corrected_by_the_listing])
