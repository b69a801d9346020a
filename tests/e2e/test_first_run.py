"""A first run as a new user makes it, in a fresh prefix: the folder list says what is missing,
a folder is added, a backup folder that does not exist is chosen and made from the settings
dialog, Immediately is chosen, and Close leaves the tray monitor running, whose first pass copies
everything."""
from tvlib import Session, main, wait_until
from test_ui import ADD, CLOSE, SETTINGS, SETTINGS_BUTTON, OK, TEXT1, answer, message_box, wait_main

MONITOR = "Tessvale@#32770"
OPTION_IMMEDIATELY, BACK_UP_NOW, STATUS = 666, 617, 618
ROOT = r"HKCU\Software\Marrowick\Tessvale"


def status(s, window):
    lines = s.driver("text", window, STATUS)
    return lines[0] if lines else ""


def test_first_run_ends_with_a_running_monitor_and_everything_copied():
    with Session() as s:
        docs = s.prefix / "drive_c" / "Data" / "Docs"
        (docs / "Sub").mkdir(parents=True)
        (docs / "a.txt").write_text("alpha")
        (docs / "Sub" / "b.txt").write_text("beta")
        backup = s.prefix / "drive_c" / "Backups"
        s.start()
        window = wait_main(s)
        assert status(s, window) == ("Nothing is backed up yet: add a folder, then choose a "
                                     "backup folder in Settings.")

        s.driver("click", window, ADD)
        picker = s.wait_window("Browse for Folder@#32770")
        s.driver("treeselect", picker, "Desktop/My Computer/(C:)/Data/Docs")
        s.driver("click", picker, "OK")
        s.driver("gone", picker)
        wait_until(lambda: status(s, window).startswith("Nothing is backed up yet: c:\\BackUp does "
                                                        "not exist"), 10,
                   what="the status to ask for a backup folder")

        s.driver("click", window, SETTINGS_BUTTON)
        dialog = s.wait_window(SETTINGS)
        s.driver("settext", dialog, TEXT1, r"C:\Backups")
        s.driver("click", dialog, OPTION_IMMEDIATELY)
        s.driver("click", dialog, OK)
        shown = answer(s, message_box(s, window), "&Yes")
        assert shown.replace("\r\n", "\n") == "C:\\Backups does not exist.\n\nCreate it?", shown
        s.driver("gone", dialog)
        assert backup.is_dir()
        told = status(s, window)
        assert told.startswith("Backup folder: C:\\Backups"), told
        assert told.endswith("Immediately: back up as soon as a folder's content changes, while "
                             "logged on."), told

        s.driver("click", window, CLOSE)
        s.driver("gone", window)
        # The same process goes on as the session's monitor, and its first pass copies everything.
        monitor = s.wait_window(MONITOR)
        assert monitor != window
        mirror = backup / "C" / "Data" / "Docs"
        wait_until(lambda: (mirror / "Sub" / "b.txt").exists() and (mirror / "a.txt").exists(),
                   60, what="the first pass")
        assert (mirror / "a.txt").read_text() == "alpha"
        assert (mirror / "Sub" / "b.txt").read_text() == "beta"
        assert s.processes().count("tessvale.exe") == 1
        # A logon start now finds the monitor running and leaves no second one.
        assert s.run("/b") == 0
        assert s.processes().count("tessvale.exe") == 1
        assert s.reg_values(ROOT + r"\StartUp")["BackUpType"] == "3"


def test_back_up_now_copies_what_the_window_shows_and_tells_a_missing_backup_folder():
    with Session() as s:
        docs = s.prefix / "drive_c" / "Data" / "Docs"
        docs.mkdir(parents=True)
        (docs / "a.txt").write_text("alpha")
        backup = s.prefix / "drive_c" / "Backups"
        s.set_settings(backup_path=r"C:\Backups", mode=1, folders=[r"C:\Data\Docs"])
        s.start()
        window = wait_main(s)
        assert status(s, window).startswith("Nothing is backed up yet: C:\\Backups does not exist")

        # No backup folder: the pass tells that nothing was backed up.
        s.driver("click", window, BACK_UP_NOW)
        shown = answer(s, message_box(s, window), "OK")
        assert shown == "The backup folder is missing or cannot be reached: nothing was backed up.", shown
        assert not backup.exists()

        backup.mkdir()
        s.driver("click", window, BACK_UP_NOW)
        wait_until(lambda: (backup / "C" / "Data" / "Docs" / "a.txt").exists(), 60,
                   what="the pass of Back up now")
        assert s.driver("wait", window, 100) == [window]  # the window stays open
        s.driver("click", window, CLOSE)
        s.driver("gone", window)
        wait_until(lambda: not s.tessvale_running(), 30, what="the program to end (Quick mode)")


if __name__ == "__main__":
    main([test_first_run_ends_with_a_running_monitor_and_everything_copied,
          test_back_up_now_copies_what_the_window_shows_and_tells_a_missing_backup_folder])
