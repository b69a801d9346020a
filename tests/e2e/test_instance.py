"""One monitor per session end to end: a second /b while a monitor runs, a Close in a second
process that the running monitor takes at once, the icon after a shell restart, the end of the
session during a pass, and the Exit message the uninstaller sends."""
import subprocess

from test_tray import LABEL, MONITOR, WATCHING, start_monitor, text
from tvlib import DRIVER, EXE, Session, main, to_windows, wait_until

PICTURE, BACK_UP_NOW = 401, 405
WM_QUERYENDSESSION, WM_ENDSESSION = 0x11, 0x16


def run_on_desktop(s, *args, wait_ms=30000):
    """Runs Tessvale.exe on the session's desktop, where the monitor's windows are; returns its
    exit code. Fails when it is still running after wait_ms."""
    return int(s.driver("run", wait_ms, to_windows(EXE), *args)[0])


def start_on_desktop(s, *args):
    """Starts Tessvale.exe on the session's desktop and leaves it running. Nothing of ours is
    captured: Wine hands its own error output on to the program, which would hold a pipe open."""
    subprocess.run(["wine", str(DRIVER), "--desktop", s.desktop, "start", to_windows(EXE), *args],
                   env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60,
                   check=True)


def monitor_windows(s):
    return [l for l in s.driver("windows") if l.split()[1] == "#32770" and l.endswith(" Tessvale")]


def icon(s, window):
    return s.driver("trayicon", window, PICTURE)[0]


def test_second_logon_start_ends_at_once_and_a_quick_one_leaves_its_pass_to_the_monitor():
    with Session() as s:
        _, window, docs, mirror = start_monitor(s, mode=2, freq=60)
        assert run_on_desktop(s, "/b") == 0
        assert len(monitor_windows(s)) == 1, monitor_windows(s)
        assert icon(s, window) == "present"
        assert not (mirror / "a.txt").exists(), "an hour before the first scheduled pass"

        # Quick mode stored meanwhile: the logon start asks the running monitor for one pass.
        s.set_settings(mode=1)
        (docs / "b.txt").write_text("b")
        assert run_on_desktop(s, "/b") == 0
        wait_until(lambda: (mirror / "b.txt").exists(), timeout=30, what="the monitor's pass")
        assert (mirror / "a.txt").read_text() == "a"
        assert len(monitor_windows(s)) == 1, monitor_windows(s)


def test_close_in_a_second_process_rearms_the_running_monitor():
    with Session() as s:
        _, window, docs, mirror = start_monitor(s, mode=2, freq=60)
        work, work_win = s.folder("Work")
        s.set_settings(mode=3, folders=[to_windows(docs), work_win])
        start_on_desktop(s)

        def folder_list():
            return [l.split()[0] for l in s.driver("windows")
                    if l.endswith(" visible Tessvale") and not l.startswith(window + " ")]

        folder_window = wait_until(folder_list, timeout=30, what="the folder list window")[0]
        assert len(s.driver("items", folder_window, 611)) == 3  # "selected", then two folders
        s.driver("click", folder_window, "&Close")
        s.driver("gone", folder_window)
        # Mode, list and watches follow the saved settings at once.
        wait_until(lambda: text(s, window, LABEL) == WATCHING, what="the watching text")
        (work / "new.txt").write_text("new")
        work_mirror = mirror.parent / "Work"
        wait_until(lambda: (work_mirror / "new.txt").exists(), timeout=30,
                   what="the copy of a file in the newly listed folder")

        # A folder added through the folder verb is watched at once too.
        more, more_win = s.folder("More")
        assert run_on_desktop(s, "/a:" + more_win) == 0

        def write_and_look():
            # Written again until copied: the monitor takes the message in its own time.
            (more / "added.txt").write_text("added")
            return (mirror.parent / "More" / "added.txt").exists()

        wait_until(write_and_look, timeout=30, step=0.5,
                   what="the copy of a file in the folder the verb added")


def test_taskbar_created_brings_the_icon_back():
    with Session() as s:
        _, window, _, _ = start_monitor(s, mode=2, freq=60)
        assert icon(s, window) == "present"
        s.driver("trayremove", window, PICTURE)  # the shell went away with its icons
        assert icon(s, window) == "absent"
        s.driver("broadcast", "TaskbarCreated")
        wait_until(lambda: icon(s, window) == "present", what="the icon added again")


def test_end_of_session_during_a_pass_leaves_no_temporary_file_and_ends():
    with Session() as s:
        docs, _ = s.folder("Docs")
        for d in range(100):
            folder = docs / f"d{d:03}"
            folder.mkdir()
            for f in range(30):
                (folder / f"f{f:02}.txt").write_text(f"{d}/{f} " * 100)
        proc, window, docs, mirror = start_monitor(s, mode=2, freq=60)
        s.driver("click", window, BACK_UP_NOW)
        wait_until(lambda: mirror.exists() and any(mirror.rglob("*.txt")), timeout=60,
                   what="the pass under way")
        assert s.driver("send", window, WM_QUERYENDSESSION, 0, 0)[0] == "1"
        s.driver("post", window, WM_ENDSESSION, 1, 0)
        assert s.wait_exit(proc, timeout=120) == 0
        assert not s.tessvale_running()
        assert not [p for p in mirror.rglob("*") if p.name.startswith("~tv") or p.suffix == ".tmp"]
        for copy in mirror.rglob("f*.txt"):  # what was copied is whole
            source = docs / copy.relative_to(mirror)
            assert copy.read_text() == source.read_text(), copy


def test_exit_message_ends_the_monitor():
    with Session() as s:
        proc, window, _, _ = start_monitor(s, mode=3)
        wait_until(lambda: text(s, window, LABEL) == WATCHING, what="the watching text")
        s.driver("broadcast", "Tessvale.Exit")
        assert s.wait_exit(proc, timeout=30) == 0
        assert not s.tessvale_running()
        # The name went with it: the next logon start opens a monitor again.
        s.start("/b")
        wait_until(lambda: subprocess.run(["xdotool", "search", "--name", f"^{s.desktop} - Wine desktop"],
                                          capture_output=True).returncode == 0,
                   timeout=60, what="the Wine desktop")
        s.wait_window(MONITOR)


if __name__ == "__main__":
    main([test_second_logon_start_ends_at_once_and_a_quick_one_leaves_its_pass_to_the_monitor,
          test_close_in_a_second_process_rearms_the_running_monitor,
          test_taskbar_created_brings_the_icon_back,
          test_end_of_session_during_a_pass_leaves_no_temporary_file_and_ends,
          test_exit_message_ends_the_monitor])
