"""Tray monitor end to end: the /b start in Schedule and Immediately modes, real clicks on the
notification-area icon, its pop-up menu's commands, and Configure."""
import os
import re
import shutil
import subprocess
from pathlib import Path

from tvlib import Session, main, to_windows, wait_until

MONITOR = "Tessvale@#32770"
LABEL, PAUSE, BACK_TO_TRAY = 402, 403, 407
# The pop-up menu's items, top to bottom.
(RESTORE, MENU_RESTORE_FILES, MENU_HISTORY, MENU_SHOW_LOG, MENU_VERIFY, MENU_CONFIGURE,
 MENU_BACK_UP_NOW, MENU_PAUSE, MENU_EXIT) = range(9)
MENU_ITEMS = 9
COUNTDOWN = re.compile(r"^Next backup in (1 minute and 0 seconds|[1-5]?[0-9] seconds?)\.$")
WATCHING = "Watching folders and backing up as soon as their content changes."


def start_monitor(s, mode, freq=1):
    """Settings for one listed folder, then a /b start; returns (proc, window, docs, mirror)."""
    docs, docs_win = s.folder("Docs")
    backup, backup_win = s.folder("BackUp")
    (docs / "a.txt").write_text("a")
    s.set_settings(backup_path=backup_win, mode=mode, freq=freq, folders=[docs_win])
    proc = s.start("/b")
    window = wait_monitor(s)
    # A source Z:\x\Docs is mirrored to BackUpPath\Z\x\Docs.
    return proc, window, docs, backup / "Z" / str(docs.resolve()).lstrip("/")


def wait_monitor(s):
    """The tray monitor's window, once a /b start has shown it."""
    # A driver started while the program's start still brings Wine up can race it for the
    # server and hang: wait for the desktop's X window first.
    wait_until(lambda: subprocess.run(["xdotool", "search", "--name", f"^{s.desktop} - Wine desktop"],
                                      capture_output=True).returncode == 0,
               timeout=60, what="the Wine desktop")

    def monitor():
        out = s.driver("wait", MONITOR, 2000, check=False)
        return out[0] if out and out[0].startswith("0x") else None

    return wait_until(monitor, timeout=60, what="the tray monitor")


def text(s, window, control):
    lines = s.driver("text", window, control)
    return lines[0] if lines else ""


def rect(s, window):
    left, top, width, height = map(int, s.driver("rect", window)[0].split()[:4])
    return left, top, width, height


def tray_icon(s):
    """The centre of the one icon of the notification area, at the taskbar's right end."""
    left, top, width, height = rect(s, "*@Shell_TrayWnd")
    return left + width - 12, top + height // 2


def open_menus(s):
    return [l for l in s.driver("windows") if " #32768 visible" in l]


def right_click_icon(s):
    s.xdotool("mousemove", *tray_icon(s), "click", "3")
    return wait_until(lambda: open_menus(s), timeout=10, what="the pop-up menu")


def choose(s, item):
    """Right-clicks the icon and clicks one item of the pop-up menu."""
    right_click_icon(s)
    left, top, width, height = rect(s, "*@#32768")
    row = (height - 6) / MENU_ITEMS
    s.xdotool("mousemove", left + width // 2, int(top + 3 + row * (item + 0.5)), "click", "1")
    wait_until(lambda: not open_menus(s), timeout=10, what="the menu to close")


def click_desktop(s):
    s.xdotool("mousemove", 400, 300, "click", "1")


def test_schedule_counts_down_and_backs_up_after_the_period():
    with Session() as s:
        _, window, _, mirror = start_monitor(s, mode=2, freq=1)
        first = wait_until(lambda: COUNTDOWN.match(text(s, window, LABEL)), what="a countdown")
        assert not (mirror / "a.txt").exists(), "no pass before the period is over"
        wait_until(lambda: text(s, window, LABEL) not in ("", first.group(0)), what="a next tick")
        assert COUNTDOWN.match(text(s, window, LABEL)), text(s, window, LABEL)
        left, top, _, _ = rect(s, window)
        assert (left, top) == (1024, 768), "the window waits outside the screen"
        buttons = [l.split("\t") for l in s.driver("children", "*@Shell_TrayWnd")]
        assert not [b for b in buttons if b[2] == "visible" and b[-1] == "Tessvale"], buttons
        # The pass runs on the tick after "1 second", then the countdown starts again.
        wait_until(lambda: (mirror / "a.txt").exists(), timeout=120, what="the scheduled copy")
        restarted = re.compile(r"^Next backup in (1 minute and 0 seconds|5[0-9] seconds)\.$")
        wait_until(lambda: restarted.match(text(s, window, LABEL)), timeout=30,
                   what="the countdown restarted")


def test_stored_period_zero_takes_the_default_and_is_logged():
    """A period of 0 would back up every second: the monitor counts down 60 minutes instead and
    the log tells why."""
    with Session() as s:
        _, window, _, mirror = start_monitor(s, mode=2, freq=0)
        wait_until(lambda: text(s, window, LABEL).startswith("Next backup in 59 minutes"),
                   what="the default period's countdown")
        assert not (mirror / "a.txt").exists(), "no pass on the first ticks"
        logs = list(s.prefix.glob("drive_c/users/*/AppData/Local/Marrowick/Tessvale/Tessvale.log"))
        assert logs, "a log"
        assert 'Setting BackUpFreq "0" is not a period of 1 minute or more; the default, 60, is used.' \
            in logs[0].read_text(encoding="utf-8"), logs[0].read_text(encoding="utf-8")


def test_tray_icon_menu_and_commands():
    with Session() as s:
        proc, window, docs, mirror = start_monitor(s, mode=2, freq=1)
        wait_until(lambda: COUNTDOWN.match(text(s, window, LABEL)), what="a countdown")

        right_click_icon(s)
        s.xdotool("mousemove", *tray_icon(s), "click", "3")  # while the menu is open
        assert len(open_menus(s)) <= 1, open_menus(s)
        click_desktop(s)
        wait_until(lambda: not open_menus(s), timeout=10, what="the menu to close")

        choose(s, MENU_PAUSE)
        wait_until(lambda: text(s, window, PAUSE) == "&Resume", what="the Resume caption")
        assert text(s, window, LABEL) == "Backup paused."
        choose(s, MENU_PAUSE)
        wait_until(lambda: text(s, window, PAUSE) == "&Pause", what="the Pause caption")
        wait_until(lambda: COUNTDOWN.match(text(s, window, LABEL)), what="the countdown again")

        choose(s, MENU_BACK_UP_NOW)
        wait_until(lambda: (mirror / "a.txt").exists(), timeout=30, what="the copy")

        click_desktop(s)
        wait_until(lambda: s.driver("foreground")[0] != window, what="another foreground window")
        s.xdotool("mousemove", *tray_icon(s), "click", "--repeat", "2", "--delay", "80", "1")
        wait_until(lambda: s.driver("foreground")[0] == window, what="the window activated")

        choose(s, RESTORE)
        left, top, width, height = rect(s, window)
        assert (left, top) == ((1024 - width) // 2, (768 - height) // 2), (left, top)

        s.driver("click", window, BACK_TO_TRAY)
        wait_until(lambda: rect(s, window)[:2] == (1024, 768), what="the window out of sight")
        choose(s, MENU_EXIT)
        assert s.wait_exit(proc, timeout=30) == 0


def test_configure_opens_the_folder_list_whose_close_leaves_the_monitor_running():
    with Session() as s:
        _, window, _, _ = start_monitor(s, mode=2, freq=1)
        wait_until(lambda: COUNTDOWN.match(text(s, window, LABEL)), what="a countdown")
        choose(s, MENU_CONFIGURE)

        def folder_list():
            return [l.split()[0] for l in s.driver("windows")
                    if l.endswith(" visible Tessvale") and not l.startswith(window + " ")]

        folder_window = wait_until(folder_list, what="the folder list window")[0]
        s.driver("click", folder_window, "&Close")
        s.driver("gone", folder_window)
        assert text(s, window, PAUSE) == "&Pause"  # the monitor still answers
        wait_until(lambda: COUNTDOWN.match(text(s, window, LABEL)), what="the countdown")


def test_settings_closed_unsaved_leave_the_running_monitor_as_it_was():
    """The folder list edits its own copy of the settings: a period changed in Settings, then the
    folder list closed by its close box (which saves nothing), leaves the monitor's countdown as
    it was, and nothing is stored."""
    with Session() as s:
        _, window, _, _ = start_monitor(s, mode=2, freq=1)
        wait_until(lambda: COUNTDOWN.match(text(s, window, LABEL)), what="a countdown")
        choose(s, MENU_CONFIGURE)
        folder_window = wait_until(
            lambda: [l.split()[0] for l in s.driver("windows")
                     if l.endswith(" visible Tessvale") and not l.startswith(window + " ")],
            what="the folder list window")[0]
        s.driver("click", folder_window, 615)  # Settings
        dialog = s.wait_window("Tessvale settings@#32770")
        s.driver("settext", dialog, 667, "30")  # the period
        s.driver("click", dialog, 1)  # OK
        s.driver("gone", dialog)
        s.driver("post", folder_window, 0x10, 0, 0)  # WM_CLOSE: the close box
        s.driver("gone", folder_window)
        for _ in range(3):
            shown = text(s, window, LABEL)
            wait_until(lambda: text(s, window, LABEL) != shown, what="a next tick")
            assert COUNTDOWN.match(text(s, window, LABEL)), text(s, window, LABEL)
        assert s.reg_values(r"HKCU\Software\Marrowick\Tessvale\StartUp")["BackUpFreq"] == "1"


def test_immediately_backs_up_files_written_by_other_programs():
    with Session() as s:
        deep = Path("sub1") / "sub2"
        docs, _ = s.folder("Docs")
        (docs / deep).mkdir(parents=True)
        _, window, docs, mirror = start_monitor(s, mode=3)
        wait_until(lambda: text(s, window, LABEL) == WATCHING, what="the watching text")
        (docs / "new.txt").write_text("new")
        wait_until(lambda: (mirror / "new.txt").exists(), timeout=30, what="the copy of new.txt")
        (docs / deep / "deep.txt").write_text("deep")
        wait_until(lambda: (mirror / deep / "deep.txt").exists(), timeout=30,
                   what="the copy of a file two levels deep")


def mirror_of(backup, folder):
    return backup / "Z" / str(folder.resolve()).lstrip("/")


def start_watching(s, listed):
    """Immediately mode over the given Linux folders (which need not exist); returns the backup."""
    backup, backup_win = s.folder("BackUp")
    s.set_settings(backup_path=backup_win, mode=3, freq=1,
                   folders=[to_windows(f) for f in listed])
    s.start("/b")
    window = wait_monitor(s)
    wait_until(lambda: text(s, window, LABEL) == WATCHING, timeout=60, what="the watching text")
    return backup


def test_immediately_copies_the_changed_folder_and_watches_listed_folders_once_they_exist():
    with Session() as s:
        docs, music = s.root / "Docs", s.root / "Music"
        later, again = s.root / "Later", s.root / "Again"
        for folder in (docs / "one", docs / "two", music, again):
            folder.mkdir(parents=True)
        # Never backed up, so each would be copied by any pass that looks at its folder.
        (docs / "two" / "old.txt").write_text("old")
        (music / "m.txt").write_text("music")
        (again / "first.txt").write_text("first")
        backup = start_watching(s, [docs, music, later, again])
        # The start's pass backed up every listed folder; their copies removed from the backup
        # side (which nothing watches), only a pass over their folders brings them back.
        for copy in (mirror_of(backup, docs / "two") / "old.txt", mirror_of(backup, music) / "m.txt",
                     mirror_of(backup, again) / "first.txt"):
            assert copy.exists(), copy
            copy.unlink()

        # A pass of the changed folder only: the other folder of the tree and the other listed
        # folder are left for their own changes.
        (docs / "one" / "new.txt").write_text("new")
        wait_until(lambda: (mirror_of(backup, docs / "one") / "new.txt").exists(),
                   what="the copy of the changed file")
        (docs / "one" / "new2.txt").write_text("new 2")
        wait_until(lambda: (mirror_of(backup, docs / "one") / "new2.txt").exists(),
                   what="the copy of the second changed file")
        assert not (mirror_of(backup, docs / "two") / "old.txt").exists()
        assert not (mirror_of(backup, music) / "m.txt").exists()

        # Missing at the start: its whole tree is copied once it exists.
        (later / "sub").mkdir(parents=True)
        (later / "sub" / "l.txt").write_text("later")
        wait_until(lambda: (mirror_of(backup, later / "sub") / "l.txt").exists(),
                   what="the copy from a listed folder made after the start")

        # Deleted and made again: watched again, and its new content copied.
        shutil.rmtree(again)
        again.mkdir()
        (again / "second.txt").write_text("second")
        wait_until(lambda: (mirror_of(backup, again) / "second.txt").exists(),
                   what="the copy from a listed folder made again")
        (again / "third.txt").write_text("third")
        wait_until(lambda: (mirror_of(backup, again) / "third.txt").exists(),
                   what="the copy of a later change in the folder made again")


def test_immediately_covers_a_tree_of_5000_folders():
    with Session() as s:
        docs = s.root / "Big"
        for top in range(50):
            for sub in range(99):
                (docs / f"t{top:02}" / f"s{sub:02}").mkdir(parents=True)
        deepest = docs / "t49" / "s98" / "d1" / "d2" / "d3" / "d4" / "d5"
        deepest.mkdir(parents=True)
        backup = start_watching(s, [docs])
        # The deepest folder and every tenth one: whatever order the folders were watched in,
        # a tree that is only partly covered leaves some of these uncopied.
        folders = [deepest] + sorted(docs.glob("t*/s*"))[::10]
        for folder in folders:
            (folder / "x.txt").write_text(str(folder))
        for folder in folders:
            wait_until(lambda: (mirror_of(backup, folder) / "x.txt").exists(), timeout=60,
                       what=f"the copy of a file in {folder.relative_to(docs)}")


def history(s, cut_short=0, kind=None):
    """The history's records, each a dict, of one kind ("pass", "restore", "verify") when given.
    Every line must be whole with its checksum right, but for the last (cut short by a kill) and
    at most cut_short more, which the program skips."""
    files = list(s.prefix.glob(
        "drive_c/users/*/AppData/Local/Marrowick/Tessvale/Backup history.txt"))
    if not files:
        return []
    lines = files[0].read_bytes().split(b"\n")
    records = []
    for n, line in enumerate(lines):
        if not line:
            continue
        checksum, payload = line[:16], line[17:]
        h = 14695981039346656037
        for byte in payload:
            h = ((h ^ byte) * 1099511628211) % (1 << 64)
        if f"{h:016x}".encode() != checksum:
            if n != len(lines) - 1:
                cut_short -= 1
                assert cut_short >= 0, f"a damaged record before the last: {line!r}"
            continue
        fields = payload.decode("utf-8").split("\t")
        assert fields[0] == "v1", fields
        record = {}
        for field in fields[1:]:
            key, _, value = field.partition("=")
            record.setdefault(key, value)
        if kind is None or record.get("kind") == kind:
            records.append(record)
    return records


def tree(root, folders, files):
    """files files spread over folders folders, two levels deep; returns their paths."""
    made = []
    for i in range(files):
        folder = root / f"d{i % folders:02}" / "sub"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"f{i}.txt").write_text(f"file {i}")
        made.append(folder / f"f{i}.txt")
    return made


def test_immediately_backs_up_every_existing_file_at_its_start_and_catches_up_at_the_next():
    """A tree of 302 files already there: all backed up within a minute of the monitor's start,
    the history's first complete record only once they are; files changed while no monitor ran
    are caught up at its next start."""
    with Session() as s:
        docs = s.root / "Docs"
        files = tree(docs, 12, 302)
        backup, backup_win = s.folder("BackUp")
        s.set_settings(backup_path=backup_win, mode=3, freq=1, folders=[to_windows(docs)])
        proc = s.start("/b")
        window = wait_monitor(s)
        wait_until(lambda: all((mirror_of(backup, f.parent) / f.name).exists() for f in files),
                   timeout=60, what="every file in the backup within a minute")
        wait_until(lambda: text(s, window, LABEL) == WATCHING, timeout=30, what="the watching text")
        records = history(s, kind="pass")
        assert records and records[0]["cause"] == "monitor start", records
        assert records[0]["complete"] == "1" and records[0]["copied"] == "302", records[0]
        assert records[0]["full"] == "1" and records[0]["outcome"] == "complete", records[0]

        choose(s, MENU_EXIT)
        assert s.wait_exit(proc, timeout=30) == 0
        files[7].write_text("changed while no monitor ran")
        (docs / "d03" / "new.txt").write_text("made while no monitor ran")
        s.start("/b")
        wait_monitor(s)
        wait_until(lambda: (mirror_of(backup, docs / "d03") / "new.txt").exists()
                   and (mirror_of(backup, files[7].parent) / files[7].name).read_text()
                   == "changed while no monitor ran", timeout=60, what="the changes caught up")


def test_exit_during_a_pass_logs_it_as_stopped_and_the_next_start_catches_up():
    with Session() as s:
        docs = s.root / "Docs"
        files = tree(docs, 40, 4000)
        backup, backup_win = s.folder("BackUp")
        s.set_settings(backup_path=backup_win, mode=3, freq=1, folders=[to_windows(docs)])
        proc = s.start("/b")
        window = wait_monitor(s)
        s.driver("click", window, 404)  # Exit, while the start's pass runs
        assert s.wait_exit(proc, timeout=60) == 0
        logs = list(s.prefix.glob("drive_c/users/*/AppData/Local/Marrowick/Tessvale/Tessvale.log"))
        lines = [l[20:] for l in logs[0].read_bytes().decode("utf-8-sig").split("\r\n") if l]
        passes = [l for l in lines if l.startswith("Backup ")]
        assert len(passes) == 1, passes
        stopped = re.match(r"^Backup stopped after \d+ s \(the program was closed\): (\d+) files? "
                           r"copied, the rest left for the next backup\.$", passes[0])
        assert stopped, passes
        assert int(stopped.group(1)) < 4000
        records = history(s, kind="pass")
        assert [(r["outcome"], r["stop"], r["complete"]) for r in records] == [
            ("stopped", "the program was closed", "0")], records

        s.start("/b")
        wait_monitor(s)
        wait_until(lambda: all((mirror_of(backup, f.parent) / f.name).exists() for f in files),
                   timeout=120, what="the rest caught up at the next start")


def test_a_mass_change_while_the_window_is_shown_gives_its_balloon():
    with Session() as s:
        docs = s.root / "Docs"
        files = tree(docs, 3, 150)
        backup, backup_win = s.folder("BackUp")
        s.set_settings(backup_path=backup_win, mode=2, freq=60, folders=[to_windows(docs)])
        s.start("/b")
        window = wait_monitor(s)
        s.driver("click", window, 405)  # Back up now: every file once
        wait_until(lambda: all((mirror_of(backup, f.parent) / f.name).exists() for f in files),
                   timeout=60, what="the first pass")
        wait_until(lambda: len(history(s, kind="pass")) == 1,
                   what="the first pass in the history")
        choose(s, RESTORE)
        wait_until(lambda: rect(s, window)[0] < 1024, what="the window shown")
        for f in files:
            f.write_text("encrypted " + f.name)
            os.utime(f, (2_000_000_000, 2_000_000_000))
        s.driver("click", window, 405)  # Back up now, with the window shown
        wait_until(lambda: any(" tooltips_class32 visible" in l for l in s.driver("windows")),
                   what="the mass change's balloon")
        assert rect(s, window)[0] < 1024, "the window is still shown"


if __name__ == "__main__":
    main([test_schedule_counts_down_and_backs_up_after_the_period,
          test_stored_period_zero_takes_the_default_and_is_logged,
          test_tray_icon_menu_and_commands,
          test_configure_opens_the_folder_list_whose_close_leaves_the_monitor_running,
          test_settings_closed_unsaved_leave_the_running_monitor_as_it_was,
          test_immediately_backs_up_files_written_by_other_programs,
          test_immediately_copies_the_changed_folder_and_watches_listed_folders_once_they_exist,
          test_immediately_covers_a_tree_of_5000_folders,
          test_immediately_backs_up_every_existing_file_at_its_start_and_catches_up_at_the_next,
          test_exit_during_a_pass_logs_it_as_stopped_and_the_next_start_catches_up,
          test_a_mass_change_while_the_window_is_shown_gives_its_balloon])
