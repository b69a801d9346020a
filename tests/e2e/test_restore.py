"""The Restore window end to end: opened from the folder list's menu, a file found by name, an
older version restored over an edited file (asked first, and kept as a version), /restore:PATH
opening at a folder, whose state at a chosen time is restored; the list kept true to a backup that
changes under it; the question about files the backup does not hold; a damaged version refused; a
missing backup folder tried again; a backup shown from a pass's records that a listing then
corrects."""
import os
import time
from datetime import datetime, timedelta, timezone

from tvlib import Session, damage, main, wait_for_window, wait_until

RESTORE = "Restore files - Tessvale@#32770"
MAIN = "Tessvale@#32770"
FIND, FIND_BUTTON, PLACE, ITEMS, VERSIONS = 761, 1, 762, 764, 766
RESTORE_BUTTON, WHEN, AS_OF, STATUS, RETRY = 767, 770, 771, 772, 775
CONFLICT = "Replace a file the backup does not hold?@#32770"
LVM_GETCOLUMNWIDTH, LVM_SETCOLUMNWIDTH = 0x101D, 0x101E
CONFLICT_TEXT = 752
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


def local(when):
    return f"{when.astimezone():%Y-%m-%d %H:%M:%S}"


def version_lines(s, window):
    """The chosen file's versions as (time, kind)."""
    return [(v.split("\t")[0].strip(), v.split("\t")[-1]) for v in items(s, window, VERSIONS)]


def find(s, window, query, expected):
    s.driver("settext", window, FIND, query)
    s.driver("click", window, FIND_BUTTON)
    wait_until(lambda: [i.split("\t")[0] for i in items(s, window)] == expected, 10,
               what=f"{expected} found")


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
        assert items(s, window)[0].split("\t")[1] == "C:\\Docs", items(s, window)

        s.driver("select", window, VERSIONS, 1)
        s.driver("click", window, RESTORE_BUTTON)
        # The file there was edited after the last pass: asked before it is replaced.
        wait_for_window(s, CONFLICT, timeout=30)
        asked = " ".join(s.driver("text", CONFLICT, CONFLICT_TEXT))
        assert asked.startswith("C:\\Docs\\report.txt (modified "), asked
        s.driver("answer", CONFLICT, "&Replace", 20000)
        wait_until(lambda: (c / "Docs" / "report.txt").read_text() == "day 1", 30,
                   what="the older version restored")
        assert int((c / "Docs" / "report.txt").stat().st_mtime) == int(DAY1.timestamp())
        # The edited file was kept as a version before it was replaced.
        kept = versions / version_name("report.txt", DAY3)
        assert kept.read_text() == "edited on day 3"
        assert sorted(p.name for p in (c / "Docs").iterdir()) == ["Sub", "report.txt"]
        said = f"Restored report.txt (as of {local(DAY1)}) to C:\\Docs\\report.txt"
        wait_until(lambda: said in status(s, window), 30, what="what went where")
        # The place is kept: the search results, the file and the version chosen.
        wait_until(lambda: "in the backup" not in status(s, window) and
                   s.driver("text", window, PLACE)[0].startswith("Files named like"), 30,
                   what="the search results kept")
        assert s.driver("items", window, ITEMS)[0] == "selected 0"
        lines = version_lines(s, window)
        assert lines[2] == (local(DAY1), "older version"), lines
        assert s.driver("items", window, VERSIONS)[0] == "selected 2"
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
        # C:\Docs as it was on day 1 (the folder shown, though Up chose Sub in it): report.txt of
        # day 1; plan.txt did not exist then and stays gone.
        assert items(s, window)[0].startswith("Sub"), items(s, window)
        assert s.driver("items", window, ITEMS)[0] == "selected 0"
        s.driver("setdatetime", window, WHEN, f"{DAY1.astimezone():%Y-%m-%d %H:%M:%S}")
        s.driver("click", window, AS_OF)
        s.driver("answer", "Tessvale@#32770", "&Yes", 20000)
        s.driver("answer", CONFLICT, "&Replace", 20000)  # report.txt was edited since
        wait_until(lambda: (c / "Docs" / "report.txt").read_text() == "day 1", 30,
                   what="the folder restored as it was")
        assert not (c / "Docs" / "Sub" / "plan.txt").exists()


def test_a_pass_after_a_restore_shows_in_the_list_and_the_line_restored_is_that_version():
    """Restore an older version, a pass makes it the backup copy, restore the line that was the
    current copy: the list has been read again, and that version comes back."""
    with Session() as s:
        c, versions = make_backup(s)
        s.start(r"/restore:C:\Docs\report.txt")
        window = wait_for_window(s, RESTORE, timeout=90)
        read_backup(s, window)
        find(s, window, "report", ["report.txt"])
        s.driver("select", window, ITEMS, 0)
        wait_until(lambda: len(version_lines(s, window)) == 2, 10, what="its versions")
        s.driver("select", window, VERSIONS, 1)  # day 1
        s.driver("click", window, RESTORE_BUTTON)
        s.driver("answer", CONFLICT, "&Replace", 20000)
        wait_until(lambda: (c / "Docs" / "report.txt").read_text() == "day 1", 30,
                   what="day 1 restored")
        wait_until(lambda: len(version_lines(s, window)) == 3, 30, what="the edit kept, shown")

        assert s.run("/b") == 0  # the pass makes day 1 the backup copy, day 2 a version
        assert (c / "Backup" / "C" / "Docs" / "report.txt").read_text() == "day 1"
        wait_until(lambda: version_lines(s, window)[:1] == [(local(DAY1), "current backup copy")],
                   30, what="the list read again after the pass")
        assert "Files named like" in s.driver("text", window, PLACE)[0]
        lines = version_lines(s, window)
        assert (local(DAY2), "older version") in lines, lines
        s.driver("select", window, VERSIONS, lines.index((local(DAY2), "older version")))
        s.driver("click", window, RESTORE_BUTTON)
        wait_until(lambda: (c / "Docs" / "report.txt").read_text() == "day 2", 30,
                   what="day 2 restored")


def test_a_version_changed_behind_the_list_is_refused_and_the_list_read_again():
    """The backup copy replaced by another program (no pass on record): the stale line is refused,
    nothing is written, the list is read again and then restores what it shows."""
    with Session() as s:
        c, versions = make_backup(s)
        put(c / "Docs" / "report.txt", "day 2", DAY2)  # the source as backed up
        s.start(r"/restore:C:\Docs\report.txt")
        window = wait_for_window(s, RESTORE, timeout=90)
        read_backup(s, window)
        wait_until(lambda: version_lines(s, window)[:1] == [(local(DAY2), "current backup copy")],
                   30, what="report.txt chosen")
        put(c / "Backup" / "C" / "Docs" / "report.txt", "day 3 copy", DAY3)
        s.driver("select", window, VERSIONS, 0)  # the line that no longer is the copy
        s.driver("click", window, RESTORE_BUTTON)
        wait_until(lambda: "This version has changed since the list was read" in
                   status(s, window), 30, what="the refusal")
        assert (c / "Docs" / "report.txt").read_text() == "day 2"
        assert sorted(p.name for p in versions.iterdir()) == [version_name("report.txt", DAY1)]
        wait_until(lambda: version_lines(s, window)[:1] == [(local(DAY3), "current backup copy")],
                   30, what="the list read again")
        s.driver("select", window, VERSIONS, 0)
        s.driver("click", window, RESTORE_BUTTON)
        # The day 2 copy is gone from the backup: the file there is asked about now.
        s.driver("answer", CONFLICT, "&Replace", 20000)
        wait_until(lambda: (c / "Docs" / "report.txt").read_text() == "day 3 copy", 30,
                   what="the copy shown restored")


def test_files_the_backup_does_not_hold_are_replaced_kept_beside_or_skipped_as_asked():
    with Session() as s:
        c = s.prefix / "drive_c"
        for name in ("a.txt", "b.txt", "c.txt"):
            put(c / "Backup" / "C" / "Docs" / name, f"{name} backed up", DAY2)
            put(c / "Docs" / name, f"{name} edited", DAY3)
        s.set_settings(backup_path=r"C:\Backup", mode=1, folders=[r"C:\Docs"])
        s.start(r"/restore:C:\Docs")
        window = wait_for_window(s, RESTORE, timeout=90)
        read_backup(s, window)
        wait_until(lambda: s.driver("text", window, PLACE) == [r"C:\Docs"], 30, what="C:\\Docs")
        s.driver("select", window, ITEMS, -1)
        s.driver("click", window, RESTORE_BUTTON)
        s.driver("answer", "Tessvale@#32770", "&Yes", 20000)
        choices = {"a.txt": "&Replace", "b.txt": "&Keep both", "c.txt": "&Skip"}
        asked = []

        def next_question():
            wait_for_window(s, CONFLICT, timeout=30)
            text = " ".join(s.driver("text", CONFLICT, CONFLICT_TEXT))
            name = text.split(" ")[0].split("\\")[-1]
            return name if name in choices and name not in asked else None

        for left in (3, 2, 1):
            name = wait_until(next_question, 30, what="the next question")
            asked.append(name)
            for_all = [c for c in s.driver("children", CONFLICT) if "Do this for &all" in c]
            if left > 1:
                assert "\tvisible\t" in for_all[0] and f"{left} files left" in for_all[0], for_all
            else:
                assert "\thidden\t" in for_all[0], for_all
            s.driver("answer", CONFLICT, choices[name], 20000)
        wait_until(lambda: "Restored 2 files to C:\\Docs" in status(s, window), 30,
                   what="the summary")
        assert "1 file skipped as asked" in status(s, window), status(s, window)
        docs = c / "Docs"
        assert (docs / "a.txt").read_text() == "a.txt backed up"
        kept = c / "Backup" / VERSIONS_FOLDER / "C" / "Docs" / version_name("a.txt", DAY3)
        assert kept.read_text() == "a.txt edited"
        assert (docs / "b.txt").read_text() == "b.txt edited"
        assert (docs / "b (2).txt").read_text() == "b.txt backed up"
        assert (docs / "c.txt").read_text() == "c.txt edited"
        assert sorted(p.name for p in docs.iterdir()) == ["a.txt", "b (2).txt", "b.txt", "c.txt"]


def test_a_missing_backup_folder_is_tried_again_once_it_is_back():
    with Session() as s:
        c, _ = make_backup(s)
        backup = c / "Backup"
        away = c / "Backup away"
        backup.rename(away)  # the drive unplugged
        s.start("/restore")
        window = wait_for_window(s, RESTORE, timeout=90)
        wait_until(lambda: "could not be read" in status(s, window), 60, what="the failure")
        retry = [line for line in s.driver("children", window) if line.startswith(f"{RETRY}\t")]
        assert retry and "\tvisible\t" in retry[0], retry

        away.rename(backup)  # plugged in again
        s.driver("click", window, "Try &again")
        read_backup(s, window)
        find(s, window, "plan", ["plan.txt"])
        s.driver("click", window, "&Up")
        wait_until(lambda: s.driver("text", window, PLACE) ==
                   ["Backed up drives and network folders"], 10, what="Up from the search")


def test_open_shows_a_read_only_copy_of_the_version_chosen():
    with Session() as s:
        c, _ = make_backup(s)
        # Windows opens .txt files with Notepad; Wine's fresh prefix names the kind but not the
        # extension.
        s.wine("reg", "add", r"HKCR\.txt", "/ve", "/d", "txtfile", "/f", check=True)
        # Copies an earlier look left: a day old they go, a recent one stays (it may be open).
        temp = s.wine("cmd", "/c", "echo %TEMP%", check=True).stdout.strip()  # C:\users\...\Temp
        looks = c / temp[3:].replace("\\", "/") / "Tessvale"
        for folder, age in (("7", 2 * 86400), ("8", 600)):
            (looks / folder).mkdir(parents=True)
            (looks / folder / "old.txt").write_text("looked at")
            (looks / folder / "old.txt").chmod(0o444)
            os.utime(looks / folder, (time.time() - age, time.time() - age))
        s.start(r"/restore:C:\Docs\report.txt")
        window = wait_for_window(s, RESTORE, timeout=90)
        read_backup(s, window)
        wait_until(lambda: len(version_lines(s, window)) == 2, 30, what="its versions")
        s.driver("select", window, VERSIONS, 1)  # day 1
        s.driver("click", window, "O&pen")
        said = wait_until(lambda: "Opened a read-only copy" in status(s, window) and
                          status(s, window), 30, what="the copy opened")
        assert f"report.txt (as of {local(DAY1)})" in said, said
        windows_path = said.split(": ", 1)[1].split(". Nothing")[0]
        copy = s.prefix / "drive_c" / windows_path[3:].replace("\\", "/")
        assert copy.read_text() == "day 1"
        assert not copy.stat().st_mode & 0o222, oct(copy.stat().st_mode)  # read-only
        wait_until(lambda: any("report.txt" in line for line in s.driver("windows")), 30,
                   what="its program showing it")
        assert (c / "Docs" / "report.txt").read_text() == "edited on day 3"  # nothing restored
        assert not (looks / "7").exists() and (looks / "8" / "old.txt").exists()


def restore_to_out(s, window, row):
    """Restore to... C:\\Out with the version on row chosen, once the list shows both versions."""
    wait_until(lambda: len(version_lines(s, window)) == 2, 30, what="the list read again")
    s.driver("select", window, VERSIONS, row)
    s.driver("click", window, "Restore &to...")
    picker = s.wait_window("Browse for Folder@#32770")
    s.driver("treeselect", picker, "Desktop/My Computer/(C:)/Out")
    s.driver("click", picker, "OK")


def test_a_damaged_version_is_told_and_written_only_under_its_damaged_name():
    """A kept version with one byte flipped, its size and time kept: restoring it is refused as
    "damaged in the backup" and the file there stays; Restore to... writes it as
    report (damaged).txt; Open asks before it opens it."""
    with Session() as s:
        c = s.prefix / "drive_c"
        docs = c / "Docs"
        put(docs / "report.txt", "report of day 1", DAY1)
        (c / "Backup").mkdir()
        s.set_settings(backup_path=r"C:\Backup", mode=1, folders=[r"C:\Docs"])
        assert s.run("/b") == 0
        put(docs / "report.txt", "report of day 2", DAY2)
        assert s.run("/b") == 0
        version = c / "Backup" / VERSIONS_FOLDER / "C" / "Docs" / version_name("report.txt", DAY1)
        assert version.read_text() == "report of day 1"
        damage(version)
        s.start(r"/restore:C:\Docs\report.txt")
        window = wait_for_window(s, RESTORE, timeout=90)
        read_backup(s, window)
        wait_until(lambda: len(version_lines(s, window)) == 2, 30, what="its versions")

        s.driver("select", window, VERSIONS, 1)  # day 1, damaged
        s.driver("click", window, RESTORE_BUTTON)
        told = " ".join(s.driver("answer", "Tessvale@#32770", "OK", 30000))
        assert f"report.txt (as of {local(DAY1)}) is damaged in the backup" in told, told
        assert "Nothing was restored, C:\\Docs\\report.txt is as it was." in told, told
        wait_until(lambda: "is damaged in the backup" in status(s, window), 30, what="the status")
        assert (docs / "report.txt").read_text() == "report of day 2"
        assert int((docs / "report.txt").stat().st_mtime) == int(DAY2.timestamp())
        assert sorted(p.name for p in docs.iterdir()) == ["report.txt"]
        log = "\n".join(p.read_text(encoding="utf-8") for p in (c / "users").rglob("Tessvale.log"))
        assert ("Not restored, the version is damaged in the backup: C:\\Docs\\report.txt"
                in log), log

        out = c / "Out"
        out.mkdir()
        restore_to_out(s, window, 1)
        told = " ".join(s.driver("answer", "Tessvale@#32770", "OK", 30000))
        assert "It was written all the same as C:\\Out\\report (damaged).txt." in told, told
        assert sorted(p.name for p in out.iterdir()) == ["report (damaged).txt"]
        assert (out / "report (damaged).txt").read_bytes() == version.read_bytes()

        # The current copy is sound: restored to the same folder as ever.
        restore_to_out(s, window, 0)
        wait_until(lambda: "Restored report.txt" in status(s, window), 30, what="the copy restored")
        assert (out / "report.txt").read_text() == "report of day 2"

        # Open: asked first; No opens nothing.
        wait_until(lambda: len(version_lines(s, window)) == 2, 30, what="the list read again")
        s.driver("select", window, VERSIONS, 1)
        s.driver("click", window, "O&pen")
        asked = " ".join(s.driver("answer", "Tessvale@#32770", "&No", 30000))
        assert "is damaged in the backup" in asked and "report (damaged).txt" in asked, asked
        wait_until(lambda: "is damaged in the backup: not opened." in status(s, window), 30,
                   what="not opened")


def ticks(when):
    """A moment in the versions record's ticks: 100 ns since 1601 (UTC)."""
    return int((when.timestamp() + 11644473600) * 10_000_000)


def test_previous_and_next_step_through_the_backup_times_and_the_folder_shown_is_restored():
    """Three passes changed C:\\Docs (their times from the versions record, one with a fraction
    of a second): Previous and Next show the folder as it was after each, and Restore folder
    puts back what is shown."""
    with Session() as s:
        c = s.prefix / "drive_c"
        copies = c / "Backup" / "C" / "Docs"
        kept = c / "Backup" / VERSIONS_FOLDER / "C" / "Docs"
        hour = timedelta(hours=1)
        pass1, pass2, pass3 = DAY1 + hour, DAY2 + hour, DAY3 + hour
        put(kept / version_name("a.txt", DAY1), "a day 1", DAY1)
        put(kept / version_name("a.txt", DAY2), "a day 2", DAY2)
        put(copies / "a.txt", "a day 3", DAY3)
        put(kept / version_name("c.txt", DAY1), "c day 1", DAY1)
        put(copies / "c.txt", "c day 1 later", DAY1 + hour / 2)
        (kept / "~tv versions.txt").write_text(
            f"{ticks(pass1)}\t{version_name('c.txt', DAY1)}\n"
            f"{ticks(pass2) + 5_000_000}\t{version_name('a.txt', DAY1)}\n"
            f"{ticks(pass3)}\t{version_name('a.txt', DAY2)}\n")
        for name, text, when in (("a.txt", "a day 3", DAY3), ("c.txt", "c day 1 later",
                                                                DAY1 + hour / 2)):
            put(c / "Docs" / name, text, when)
        s.set_settings(backup_path=r"C:\Backup", mode=1, folders=[r"C:\Docs"])
        s.start(r"/restore:C:\Docs")
        window = wait_for_window(s, RESTORE, timeout=90)
        read_backup(s, window)
        wait_until(lambda: s.driver("text", window, PLACE) == [r"C:\Docs"], 30, what="C:\\Docs")

        def shown():
            return {row.split("\t")[0]: row.split("\t")[1] for row in items(s, window)}

        def step(button, when, a_modified):
            s.driver("click", window, button)
            wait_until(lambda: s.driver("text", window, PLACE) ==
                       [rf"C:\Docs as it was at {local(when)}"], 10,
                       what=f"the folder at {when}, not {s.driver('text', window, PLACE)}")
            assert shown()["a.txt"] == local(a_modified), shown()

        wait_until(lambda: "c.txt" in shown(), 10, what="the files")
        s.driver("select", window, ITEMS, list(shown()).index("a.txt"))
        wait_until(lambda: [v.split("\t")[2] for v in items(s, window, VERSIONS)] ==
                   ["", local(pass3), local(pass2)], 30, what="when each version was kept")
        step("Pre&vious", pass3, DAY3)
        step("Pre&vious", pass2, DAY2)  # the record's 0.5 s dropped: whole seconds
        step("Pre&vious", pass1, DAY1)
        assert shown()["c.txt"] == local(DAY1 + hour / 2)
        previous = [line for line in s.driver("children", window) if "Pre&vious" in line]
        assert "\tdisabled\t" in previous[0], previous
        step("Ne&xt", pass2, DAY2)

        s.driver("click", window, AS_OF)
        question = s.driver("answer", "Tessvale@#32770", "&Yes", 20000)
        assert f"as it was at {local(pass2)}?" in " ".join(question), question
        wait_until(lambda: (c / "Docs" / "a.txt").read_text() == "a day 2", 30,
                   what="the folder restored as shown")
        assert (c / "Docs" / "c.txt").read_text() == "c day 1 later"


def test_the_keyboard_reaches_everything():
    """Tab goes as laid out; Enter opens the folder chosen in the list, Backspace goes up; every
    button has an Alt letter of its own."""
    with Session() as s:
        make_backup(s)
        s.start(r"/restore:C:\Docs")
        window = wait_for_window(s, RESTORE, timeout=90)
        read_backup(s, window)
        wait_until(lambda: s.driver("text", window, PLACE) == [r"C:\Docs"], 30, what="C:\\Docs")
        wait_until(lambda: s.driver("focus", window) == [f"{FIND} Edit"], 10, what="Find first")
        for expected in ("1 Button", "763 Button", f"{ITEMS} SysListView32"):
            s.driver("key", window, 0x09)  # Tab
            wait_until(lambda: s.driver("focus", window) == [expected], 10, what=expected)
        s.driver("select", window, ITEMS, 0)  # Sub
        s.driver("key", window, 0x0D)  # Enter
        wait_until(lambda: s.driver("text", window, PLACE) == [r"C:\Docs\Sub"], 10,
                   what="Sub opened")
        assert [i.split("\t")[0] for i in items(s, window)] == ["plan.txt"]
        s.driver("key", window, 0x08)  # Backspace
        wait_until(lambda: s.driver("text", window, PLACE) == [r"C:\Docs"], 10, what="back up")
        assert s.driver("items", window, ITEMS)[0] == "selected 0"  # Sub, where it came from

        letters = []
        for line in s.driver("children", window):
            _, cls, _, _, _, text = line.split("\t", 5)
            if cls == "Button":
                assert "&" in text, text
            if "&" in text:
                letters.append(text[text.index("&") + 1].lower())
        assert len(letters) == len(set(letters)) and len(letters) >= 14, letters


def test_at_150_percent_the_window_opens_whole_on_a_small_screen_and_where_it_was_left():
    with Session() as s:
        make_backup(s)
        s.wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
               "/d", "144", "/f", check=True)
        place_key = r"HKCU\Software\Marrowick\Tessvale\Restore"

        def opened_rect():
            s.start("/restore")
            window = wait_for_window(s, RESTORE, timeout=90)
            read_backup(s, window)
            left, top, width, height = map(int, s.driver("rect", window)[0].split()[:4])
            return window, (left, top, width, height)

        def whole_on_screen(rect):
            left, top, width, height = rect
            return left >= 0 and top >= 0 and left + width <= 1024 and top + height <= 768

        window, rect = opened_rect()
        assert whole_on_screen(rect), rect
        s.driver("click", window, "&Close")
        s.driver("gone", RESTORE, 20000)
        saved = s.reg_values(place_key)["WindowPlace"]
        assert saved == ",".join(map(str, rect)) + ",144", (saved, rect)

        # Left where it was: opened there again.
        s.reg_set(place_key, "WindowPlace", "30,20,800,600,144")
        window, rect = opened_rect()
        assert rect == (30, 20, 800, 600), rect
        s.driver("click", window, "&Close")
        s.driver("gone", RESTORE, 20000)
        # Left off the screen, larger, at 100%: scaled and brought back whole.
        s.reg_set(place_key, "WindowPlace", "-500,-300,900,700,96")
        window, rect = opened_rect()
        assert whole_on_screen(rect), rect

        # A column dragged wider keeps its width, and the next opening too: remembered beside the
        # place at the screen's scale, and scaled to the screen's now.
        column_width = lambda w: int(s.driver("senditem", w, ITEMS, LVM_GETCOLUMNWIDTH, 1, 0)[0])
        assert "ColumnWidths" not in s.reg_values(place_key)  # nothing dragged yet
        s.driver("senditem", window, ITEMS, LVM_SETCOLUMNWIDTH, 1, 333)
        s.driver("click", window, "&Close")
        s.driver("gone", RESTORE, 20000)
        assert s.reg_values(place_key)["ColumnWidths"] == "144;Items.Date modified=333"
        s.reg_set(place_key, "ColumnWidths", "96;Items.Date modified=200")
        window, rect = opened_rect()
        assert column_width(window) == 300, column_width(window)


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
        # Backed up: when the pass made the copy, from the copy record; the copy put there by
        # hand has no such time.
        backed_up = {i.split("\t")[0]: i.split("\t")[3].strip() for i in items(s, window)}
        assert backed_up["by hand.txt"] == "", backed_up
        made = datetime.strptime(backed_up["plan.txt"], "%Y-%m-%d %H:%M:%S")
        assert abs(made - datetime.now()) < timedelta(minutes=10), backed_up
        s.driver("click", window, "&Up")
        wait_until(lambda: [i.split("\t")[0] for i in items(s, window)][-1:] == ["Report.TXT"],
                   10, what="the name as written")


if __name__ == "__main__":
    main([test_find_a_file_and_restore_an_older_version,
          test_restore_path_opens_at_a_folder_and_restores_it_as_it_was,
          test_a_pass_after_a_restore_shows_in_the_list_and_the_line_restored_is_that_version,
          test_a_version_changed_behind_the_list_is_refused_and_the_list_read_again,
          test_files_the_backup_does_not_hold_are_replaced_kept_beside_or_skipped_as_asked,
          test_a_missing_backup_folder_is_tried_again_once_it_is_back,
          test_open_shows_a_read_only_copy_of_the_version_chosen,
          test_a_damaged_version_is_told_and_written_only_under_its_damaged_name,
          test_previous_and_next_step_through_the_backup_times_and_the_folder_shown_is_restored,
          test_the_keyboard_reaches_everything,
          test_at_150_percent_the_window_opens_whole_on_a_small_screen_and_where_it_was_left,
          test_shown_from_the_records_and_corrected_by_the_listing])
