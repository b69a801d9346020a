"""The Backup history window end to end: passes that backed up everything, a pass killed in its
middle and a history line cut short leave a history that reads, /history shows it newest first
with the state in words, a pass that finds no backup folder while the window is open appears in
it, Open log opens the log, and Esc closes the window."""
import re
import subprocess
import time

from tvlib import EXE, Session, main, wait_for_window, wait_until, write

HISTORY = "Backup history - Tessvale@#32770"
STATE, LIST, DETAILS, OPEN_LOG, CLOSE = 781, 783, 785, 786, 2
VK_ESCAPE = 0x1B


def history_file(s):
    found = list(s.prefix.glob("drive_c/users/*/AppData/Local/Marrowick/Tessvale/Backup history.txt"))
    assert len(found) == 1, found
    return found[0]


def rows(s, window):
    """(selected row, [[date, outcome, files copied, failures, duration], ...])."""
    lines = s.driver("items", window, LIST)
    return int(lines[0].split()[1]), [line.split("\t") for line in lines[1:]]


def minutes(*moments):
    return {time.strftime("%H:%M", time.localtime(m)) for m in moments}


def kill_pass_midway(s, backup):
    """A Quick pass over many files, killed (SIGKILL) once it has copied some of them."""
    proc = subprocess.Popen(["wine", str(EXE), "/b"], env=s.env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    copied = lambda: sum(1 for p in backup.rglob("*.txt") if p.parent.name.startswith("d"))
    end = time.time() + 120
    while copied() < 20 and proc.poll() is None and time.time() < end:
        time.sleep(0.05)
    assert proc.poll() is None, "the pass ended before it could be killed"
    proc.kill()
    proc.wait(timeout=30)


def test_history_window_shows_passes_newest_first_and_the_state_in_words():
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        backup, backup_win = s.folder("Backup")
        for name in ("a.txt", "b.txt", "c.txt"):
            write(docs / name, name, 1_600_000_000)
        s.set_settings(backup_path=backup_win, mode=1, folders=[docs_win])

        assert s.run("/b") == 0
        write(docs / "d.txt", "d", 1_600_000_100)
        before_second = time.time()
        assert s.run("/b") == 0
        after_second = time.time()

        # Killed in its middle: no record claims it, and what was recorded before stays.
        for i in range(600):
            write(docs / f"d{i // 50:02}" / f"f{i:03}.txt", "x" * 2000, 1_600_000_000 + i)
        kill_pass_midway(s, backup)
        records = history_file(s).read_bytes()
        assert records.count(b"\n") == 2, records
        # A line cut short by a kill while it was written is passed over when read.
        with open(history_file(s), "ab") as f:
            f.write(records.split(b"\n")[0][: len(records) // 4])

        s.start("/history")
        window = wait_for_window(s, HISTORY)
        selected, shown = wait_until(lambda: (lambda r: r if r[1] else None)(rows(s, window)), 30,
                                     what="the history read")
        assert selected == 0, selected
        assert [r[1:4] for r in shown] == [["Complete", "1", "0"], ["Complete", "3", "0"]], shown
        assert all(re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d", r[0]) for r in shown), shown
        assert all(re.fullmatch(r"\d+ s", r[4]) for r in shown), shown
        state = s.driver("text", window, STATE)[0]
        m = re.fullmatch(r"Last complete backup: today at (\d\d:\d\d) \((just now|1 minute ago)\)",
                         state)
        assert m and m.group(1) in minutes(before_second, after_second), state
        details = "\n".join(s.driver("text", window, DETAILS))
        assert "started" in details and "at logon in Quick mode" in details, details
        assert "Backup folder: " + backup_win in details, details
        assert "1 file copied, 0 failures" in details, details
        assert "Everything listed was backed up." in details, details
        assert s.driver("focus", window)[0].startswith(f"{LIST} "), "the list has the focus first"

        # A pass that finds no backup folder, while the window is open: it shows up at the top,
        # and the state line tells why the backup is not complete since.
        missing_win = backup_win + "\\gone"
        s.set_settings(backup_path=missing_win)
        assert s.run("/b") == 2
        wait_until(lambda: len(rows(s, window)[1]) == 3, 30, what="the history read again")
        selected, shown = rows(s, window)
        assert shown[0][1:4] == ["Backup folder missing", "0", "1"], shown
        assert selected == 1, ("the pass chosen before stays chosen", selected, shown)
        state = s.driver("text", window, STATE)
        assert state[0].startswith("Last complete backup: today at "), state
        assert state[1] == f"The backup folder {missing_win} was missing.", state

        s.driver("select", window, LIST, 0)
        wait_until(lambda: "Nothing was backed up" in " ".join(s.driver("text", window, DETAILS)),
                   10, what="the chosen pass's details")
        details = s.driver("text", window, DETAILS)
        assert any(missing_win in line for line in details[details.index("Failures:"):]), details

        s.driver("select", window, LIST, 2)
        wait_until(lambda: "3 files copied" in " ".join(s.driver("text", window, DETAILS)), 10,
                   what="the first pass's details")

        # Open log: nothing in a fresh prefix is associated with .log, so Notepad opens it.
        s.driver("click", window, OPEN_LOG)
        wait_until(lambda: "notepad.exe" in s.processes(), 30, what="the log opened in Notepad")

        s.driver("key", window, VK_ESCAPE)
        s.driver("gone", HISTORY, 10000)
        wait_until(lambda: not s.tessvale_running(), 30, what="the program's end")


if __name__ == "__main__":
    main([test_history_window_shows_passes_newest_first_and_the_state_in_words])
