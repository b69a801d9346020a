"""The pass on a thread of its own, end to end: a long pass while the icon is clicked, the window
opened and closed, the settings saved from another process and the session ended; and Pause in
Immediately mode, which holds back every pass but Back up now until Resume."""
import os
import time

from test_instance import BACK_UP_NOW, WM_ENDSESSION, WM_QUERYENDSESSION, start_on_desktop
from test_report import log_lines
from test_tray import (BACK_TO_TRAY, LABEL, MENU_CONFIGURE, PAUSE, WATCHING, choose, click_desktop,
                       open_menus, right_click_icon, start_monitor, text, tray_icon)
from tvlib import Session, main, wait_until

# Files of the long pass; TESSVALE_E2E_PASS_FILES sets another count (10 files a folder).
PASS_FILES = int(os.environ.get("TESSVALE_E2E_PASS_FILES", "20000"))


def progress_windows(s):
    """The progress windows shown: dialogs of the program without a title."""
    return [l for l in s.driver("windows") if l.split()[1:3] == ["#32770", "visible"]
            and len(l.split()) == 3]


def close_folder_list(s, window):
    """Close in the folder list that has just been opened (any window of the program but the
    monitor's): it saves the settings and hands them to the monitor."""
    folder_list = wait_until(
        lambda: [l.split()[0] for l in s.driver("windows")
                 if l.endswith(" visible Tessvale") and not l.startswith(window + " ")],
        timeout=30, what="the folder list")[0]
    s.driver("click", folder_list, "&Close")
    s.driver("gone", folder_list)


def passes_started(s):
    return sum(" Backup started " in " " + line for line in log_lines(s))


def test_a_long_pass_leaves_the_window_thread_free_and_stops_whole_at_the_session_end():
    with Session() as s:
        docs, _ = s.folder("Docs")
        started = time.monotonic()
        for d in range(max(PASS_FILES // 10, 1)):
            folder = docs / f"d{d:04}"
            folder.mkdir()
            for f in range(10):
                (folder / f"f{f}.txt").write_text(f"{d}/{f} " * 50)
        print(f"{PASS_FILES} files written in {time.monotonic() - started:.1f} s")
        proc, window, docs, mirror = start_monitor(s, mode=2, freq=60)
        s.driver("click", window, BACK_UP_NOW)
        wait_until(lambda: progress_windows(s), timeout=60, what="the progress window")
        busy = time.monotonic()

        # The icon's menu opens and closes while the pass runs.
        right_click_icon(s)
        click_desktop(s)
        wait_until(lambda: not open_menus(s), timeout=10, what="the menu to close")
        # The window opens on a double click and goes back to the tray.
        s.xdotool("mousemove", *tray_icon(s), "click", "--repeat", "2", "--delay", "80", "1")
        wait_until(lambda: s.driver("foreground")[0] == window, what="the window activated")
        s.driver("click", window, BACK_TO_TRAY)
        # Settings saved from another process: the monitor reloads them during the pass.
        start_on_desktop(s)
        close_folder_list(s, window)
        # Back up now again: merged into one more pass, never one inside the other.
        s.driver("click", window, BACK_UP_NOW)
        assert len(progress_windows(s)) <= 1, progress_windows(s)
        print(f"window thread answered during the pass for {time.monotonic() - busy:.1f} s")

        # The session ends during a pass (the first one, or the one after it).
        assert progress_windows(s), "the pass should still be running"
        assert s.driver("send", window, WM_QUERYENDSESSION, 0, 0)[0] == "1"
        s.driver("post", window, WM_ENDSESSION, 1, 0)
        assert s.wait_exit(proc, timeout=60) == 0
        assert not s.tessvale_running()
        assert passes_started(s) <= 2, log_lines(s)
        copies = list(mirror.rglob("*"))
        assert not [p for p in copies if p.name.startswith("~tv") or p.suffix == ".tmp"]
        files = [p for p in copies if p.is_file()]
        for copy in files:  # what was copied is whole
            assert copy.read_text() == (docs / copy.relative_to(mirror)).read_text(), copy
        print(f"{len(files)} of {PASS_FILES} files copied before the session ended")


def test_pause_in_immediately_mode_holds_every_pass_but_back_up_now_until_resume():
    with Session() as s:
        proc, window, docs, mirror = start_monitor(s, mode=3)
        wait_until(lambda: text(s, window, LABEL) == WATCHING, what="the watching text")
        start = passes_started(s)  # the start's pass over every listed folder
        assert start == 1, log_lines(s)
        s.driver("click", window, PAUSE)
        wait_until(lambda: text(s, window, PAUSE) == "&Resume", what="the Resume caption")

        def paused():
            return text(s, window, LABEL) == "Backup paused." and text(s, window, PAUSE) == "&Resume"

        (docs / "one.txt").write_text("one")
        # A change is seen within a second or so; a few seconds show that nothing was copied.
        time.sleep(4)
        assert not (mirror / "one.txt").exists()
        assert paused()
        assert passes_started(s) == start

        s.driver("click", window, BACK_UP_NOW)
        wait_until(lambda: (mirror / "one.txt").exists(), timeout=30, what="Back up now's copy")
        wait_until(lambda: not progress_windows(s), timeout=30, what="the pass to end")
        assert paused()

        (docs / "two.txt").write_text("two")
        # Configure, then Close in the folder list: the monitor goes on, still paused.
        choose(s, MENU_CONFIGURE)
        close_folder_list(s, window)
        time.sleep(2)
        assert proc.poll() is None, "the monitor still runs"
        assert paused()
        assert not (mirror / "two.txt").exists()
        assert passes_started(s) == start + 1

        s.driver("click", window, PAUSE)
        wait_until(lambda: (mirror / "two.txt").exists(), timeout=30, what="Resume's copy")
        wait_until(lambda: text(s, window, LABEL) == WATCHING, what="the watching text again")
        assert passes_started(s) == start + 2


if __name__ == "__main__":
    main([test_a_long_pass_leaves_the_window_thread_free_and_stops_whole_at_the_session_end,
          test_pause_in_immediately_mode_holds_every_pass_but_back_up_now_until_resume])
