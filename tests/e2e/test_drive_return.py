"""A backup drive that comes back: after a pass missed it, the tray monitor finds it again (by its
id) within 10 s and runs one pass, however many messages of a drive plugged in come; a Quick start
without it says so by the drive's label. Drive letters are dosdevices links, as in test_drives."""
import subprocess
import time

from test_drives import link, log_lines, stick_at_e
from test_tray import history, wait_monitor
from tvlib import EXE, Session, main, to_windows, wait_until

BACK_UP_NOW = 405  # the monitor window's button


def passes(s, since=0):
    """(cause, outcome, started) of each pass on record after the first since, oldest first."""
    return [(r["cause"], r["outcome"], int(r["started"]))
            for r in history(s, kind="pass")][since:]


def stick_backed_up_once(s):
    """A Quick pass onto the stick at E: gives its folder the id; returns the Docs folder, the
    stick and the number of passes on record then."""
    docs, docs_win, stick = stick_at_e(s)
    s.set_settings(backup_path="E:\\Backup", mode=1, folders=[docs_win])
    assert s.run("/b") == 0
    return docs, stick, len(passes(s))


def test_the_backup_drive_plugged_in_again_gives_one_pass():
    """Schedule mode: the stick unplugged, a scheduled pass misses it; plugged in again, one pass
    within 10 s (Wine sends no message of the drive: the monitor's look finds it). Then the stick
    unplugged and plugged in again with a burst of the system's volume messages: one pass."""
    with Session() as s:
        docs, stick, quick = stick_backed_up_once(s)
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
        docs, stick, quick = stick_backed_up_once(s)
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
    main([test_the_backup_drive_plugged_in_again_gives_one_pass,
          test_a_quick_start_without_its_backup_drive_tells_so_and_leaves_the_pass_to_the_monitor])
