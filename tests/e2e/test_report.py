"""Every failure told, end to end: a Quick /b writes its pass and failures to the log in the
user's local application data, exits with its outcome and shows a balloon when something was not
backed up; the tray monitor's balloon; a folder list whose count cannot be read survives the next
/a:, and a full list refuses one more folder and stays whole."""
import os
import signal
import subprocess
import time
from pathlib import Path

from test_tray import history, start_monitor, tree
from test_ui import ADD, CLOSE, answer, message_box, wait_main
from tvlib import Session, main, mirror, to_windows, wait_until, write

FOLDERS = r"HKCU\Software\Marrowick\Tessvale\Folders"
STARTUP = r"HKCU\Software\Marrowick\Tessvale\StartUp"


def log_lines(s):
    """The log's lines without their time stamps; [] when there is no log."""
    logs = list(s.prefix.glob("drive_c/users/*/AppData/Local/Marrowick/Tessvale/Tessvale.log"))
    if not logs:
        return []
    text = logs[0].read_bytes().decode("utf-8-sig")
    assert text.endswith("\r\n")
    return [line[20:] for line in text.split("\r\n")[:-1]]


def test_quick_pass_tells_its_failures_in_the_log_and_its_exit_code():
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        backup, backup_win = s.folder("BackUp")
        write(docs / "kept.txt", "new", 1_600_000_100)
        write(docs / "fresh.txt", "fresh", 1_600_000_000)
        copy = mirror(backup, docs) / "kept.txt"
        write(copy, "old", 1_600_000_000)
        copy.chmod(0o444)  # a read-only backup copy is left as it is
        s.set_settings(backup_path=backup_win, folders=[docs_win])

        assert s.run("/b") == 1
        assert (mirror(backup, docs) / "fresh.txt").read_text() == "fresh"
        assert copy.read_text() == "old"
        lines = log_lines(s)
        assert len(lines) == 2, lines
        assert lines[0].startswith("Backup started ")
        assert lines[0].endswith(": 1 folder and 2 files seen, 1 file copied, 1 failure."), lines
        assert lines[1] == ("Not copied, the backup copy is read-only and was kept: "
                            + docs_win + "\\kept.txt")

        copy.chmod(0o644)
        assert s.run("/b") == 0  # clean: exits at once with 0, and is logged
        lines = log_lines(s)
        assert len(lines) == 3 and lines[2].endswith("1 file copied, 0 failures."), lines


def test_quick_pass_without_its_backup_folder_exits_with_its_own_code():
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        write(docs / "a.txt", "alpha", 1_600_000_000)
        missing = s.folder("x")[1] + "\\missing"
        s.set_settings(backup_path=missing, folders=[docs_win])
        assert s.run("/b") == 2
        lines = log_lines(s)
        assert lines[0].endswith("1 failure."), lines
        assert lines[1].startswith("Backup folder missing or unreachable, nothing was backed up: "
                                   + missing + " (error "), lines


def test_an_incomplete_quick_pass_shows_a_balloon_and_its_icon_opens_the_log():
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        write(docs / "a.txt", "alpha", 1_600_000_000)
        s.set_settings(backup_path=s.folder("x")[1] + "\\missing", folders=[docs_win])
        s.start("/b")
        wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--name", f"^{s.desktop} - Wine desktop"],
            capture_output=True).returncode == 0, timeout=60, what="the Wine desktop")
        assert s.wait_window("*@TessvaleQuickNotice").startswith("0x")

        def balloon():
            shown = [l.split()[0] for l in s.driver("windows") if " tooltips_class32 visible" in l]
            return shown[0] if shown else None

        wait_until(balloon, what="the balloon")
        # Wine's balloons send no click of their own: the icon's click opens the log too.
        left, top, width, height = map(int, s.driver("rect", "*@Shell_TrayWnd")[0].split()[:4])
        s.xdotool("mousemove", left + width - 12, top + height // 2, "click", "1")
        s.driver("gone", "*@TessvaleQuickNotice", 10000)  # ends at the click, not at its time limit
        wait_until(lambda: [l for l in s.driver("windows")
                            if " visible " in l and "Tessvale.log" in l],
                   what="the log in an editor")


def test_the_tray_monitor_tells_a_pass_with_failures_by_a_balloon():
    with Session() as s:
        # The pass's own lines last in the log: no rolling check's slice after it.
        s.reg_set(r"HKCU\Software\Marrowick\Tessvale\StartUp", "RollingCheck", "0")
        proc, window, docs, copies = start_monitor(s, mode=2, freq=60)
        write(docs / "kept.txt", "new", 1_600_000_100)
        write(copies / "kept.txt", "old", 1_600_000_000)
        (copies / "kept.txt").chmod(0o444)
        s.driver("click", window, 405)  # Back up now
        wait_until(lambda: any(" tooltips_class32 visible" in l for l in s.driver("windows")),
                   what="the balloon")
        lines = log_lines(s)
        assert lines[-1] == ("Not copied, the backup copy is read-only and was kept: "
                             + to_windows(docs) + "\\kept.txt"), lines
        assert s.driver("text", window, 402)[0].startswith("Next backup in ")  # the label as ever


def history_file(s):
    local = next(s.prefix.glob("drive_c/users/*/AppData/Local"))  # the user's, not Public
    return local / "Marrowick/Tessvale/Backup history.txt"


def encoded(fields):
    """One history line as the program writes it: its FNV-1a checksum, then the fields."""
    def escaped(value):
        return (str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
                .replace("\r", "\\r"))
    payload = ("v1\t" + "\t".join(f"{k}={escaped(v)}" for k, v in fields)).encode()
    h = 14695981039346656037
    for byte in payload:
        h = ((h ^ byte) * 1099511628211) % (1 << 64)
    return f"{h:016x} ".encode() + payload + b"\n"


def linux_pids(s, name):
    pids = []
    for proc in Path("/proc").iterdir():
        try:
            if f"WINEPREFIX={s.prefix}".encode() not in (proc / "environ").read_bytes().split(b"\0"):
                continue
            if name in (proc / "cmdline").read_bytes().split(b"\0")[0].decode("utf-8", "replace").lower():
                pids.append(int(proc.name))
        except (OSError, ValueError):
            pass
    return pids


def test_passes_a_failure_and_a_kill_mid_pass_leave_a_readable_history():
    with Session() as s:
        docs = s.root / "Docs"
        files = tree(docs, 40, 3000)
        backup, backup_win = s.folder("BackUp")
        s.set_settings(backup_path=backup_win, folders=[to_windows(docs)])
        assert s.run("/b") == 0
        s.set_settings(backup_path=s.folder("x")[1] + "\\missing")
        assert s.run("/b") == 2
        s.set_settings(backup_path=backup_win)
        for f in files:
            os.utime(f, (2_000_000_000, 2_000_000_000))
        s.start("/b")
        # The progress window: a dialog of the program without a title.
        wait_until(lambda: any(l.split()[1:3] == ["#32770", "visible"] and len(l.split()) == 3
                               for l in s.driver("windows")) or len(history(s)) > 2,
                   timeout=60, what="the third pass under way")
        for pid in linux_pids(s, "tessvale.exe"):
            os.kill(pid, signal.SIGKILL)
        wait_until(lambda: not s.tessvale_running(), what="the killed pass gone")
        # As a kill in the middle of writing a record would leave it: a line cut short.
        with open(history_file(s), "ab") as f:
            f.write(encoded([("kind", "pass"), ("started", "1"), ("finished", "2")])[:30])
        assert s.run("/b") == 0
        records = history(s, cut_short=1)  # the line cut short by hand, skipped
        assert [(r["outcome"], r["complete"]) for r in records[:2]] == [
            ("complete", "1"), ("backup folder missing", "0")], records
        assert records[1]["failure"].startswith("Backup folder missing or unreachable"), records[1]
        # The killed pass left no record (unless it ended before the kill); the next is whole.
        assert len(records) in (3, 4), records
        assert (records[-1]["outcome"], records[-1]["complete"]) == ("complete", "1"), records


def test_a_quick_start_warns_when_nothing_was_backed_up_for_days_once_a_day():
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        write(docs / "a.txt", "alpha", 1_600_000_000)
        missing = s.folder("x")[1] + "\\missing"
        s.set_settings(backup_path=missing, folders=[docs_win])
        now = int(time.time())
        path = history_file(s)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(encoded([
            ("kind", "pass"), ("started", now - 5 * 86400 - 60), ("finished", now - 5 * 86400),
            ("mode", "1"), ("cause", "logon"), ("full", "1"), ("backup", missing),
            ("outcome", "complete"), ("complete", "1")]))
        state = r"HKCU\Software\Marrowick\Tessvale\State"
        assert s.run("/b") == 2
        warned = int(s.reg_values(state)["OverdueWarned"])
        assert now <= warned <= int(time.time())
        assert s.run("/b") == 2  # the same day: no second warning
        assert int(s.reg_values(state)["OverdueWarned"]) == warned


def test_a_list_whose_count_cannot_be_read_survives_the_next_add():
    cases = [
        ("missing", None),
        ("not a number", ("REG_SZ", "abc")),
        ("negative", ("REG_SZ", "-3")),
        ("a number of another type", ("REG_DWORD", "2")),
    ]
    with Session() as s:
        for name, count in cases:
            s.wine("reg", "delete", r"HKCU\Software\Marrowick", "/f")
            s.reg_set(FOLDERS, "Folder1", "C:\\One")
            s.reg_set(FOLDERS, "Folder2", "D:\\Two")
            s.reg_set(STARTUP, "BackUpPath", "C:\\bk")
            if count:
                s.wine("reg", "add", STARTUP, "/v", "Folders", "/t", count[0], "/d", count[1],
                       "/f", check=True)
            assert s.run("/a:E:\\Added") == 0, name
            assert s.reg_values(FOLDERS) == {
                "Folder1": "C:\\One", "Folder2": "D:\\Two", "Folder3": "E:\\Added"}, name
            assert s.reg_values(STARTUP)["Folders"] == "3", name


def test_the_folder_that_would_wrap_the_count_is_refused_and_the_list_stays_whole():
    full = 32767  # the count is stored as a 16-bit signed number
    with Session() as s:
        reg = s.root / "full.reg"
        key = lambda name: "[" + name.replace("HKCU", "HKEY_CURRENT_USER") + "]"
        lines = ["Windows Registry Editor Version 5.00", "", key(FOLDERS)]
        lines += [f'"Folder{i}"="C:\\\\F{i}"' for i in range(1, full + 1)]
        lines += ["", key(STARTUP), f'"Folders"="{full}"', ""]
        reg.write_text("\r\n".join(lines), encoding="utf-16")
        s.wine("regedit", "/S", to_windows(reg), timeout=120, check=True)

        proc = s.start("/a:D:\\One too many")
        box = s.wait_window("Tessvale@#32770", 60000)
        assert ("The list of folders to backup already holds 32767 folders, the most it can keep. "
                "D:\\One too many was not added.") in "\n".join(s.driver("children", box))
        s.driver("click", box, "OK")
        s.wait_exit(proc)
        assert_full_list_stored(s, full)

        # The folder list window refuses Add before its picker opens; Close then saves it all.
        proc = s.start()
        window = wait_main(s)
        s.driver("click", window, ADD)
        assert "already holds 32767 folders" in answer(s, message_box(s, window), "OK")
        assert not any("Browse for Folder" in line for line in s.driver("windows"))
        s.driver("click", window, CLOSE)
        s.wait_exit(proc)
        assert_full_list_stored(s, full)


def assert_full_list_stored(s, full):
    """Every folder of the full list, in whatever order (Close saves the display order)."""
    folders = s.reg_values(FOLDERS)
    assert sorted(folders) == sorted(f"Folder{i}" for i in range(1, full + 1))
    assert sorted(folders.values()) == sorted(f"C:\\F{i}" for i in range(1, full + 1))
    assert s.reg_values(STARTUP)["Folders"] == str(full)


if __name__ == "__main__":
    main([test_quick_pass_tells_its_failures_in_the_log_and_its_exit_code,
          test_quick_pass_without_its_backup_folder_exits_with_its_own_code,
          test_an_incomplete_quick_pass_shows_a_balloon_and_its_icon_opens_the_log,
          test_the_tray_monitor_tells_a_pass_with_failures_by_a_balloon,
          test_passes_a_failure_and_a_kill_mid_pass_leave_a_readable_history,
          test_a_quick_start_warns_when_nothing_was_backed_up_for_days_once_a_day,
          test_a_list_whose_count_cannot_be_read_survives_the_next_add,
          test_the_folder_that_would_wrap_the_count_is_refused_and_the_list_stays_whole])
