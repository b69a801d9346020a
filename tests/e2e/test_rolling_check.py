"""The rolling check and Cancel end to end: after a pass of the Schedule mode's monitor a slice of
the copies is read back (a flipped byte in it repaired and told in the log, the history and the
registry's walk position), a verification cancelled from its progress window says so and exits
3, never 0, and one asked for from the tray icon's menu tells its outcome in a balloon."""
import subprocess

from test_tray import MENU_VERIFY, choose, start_monitor
from tvlib import (DRIVER, EXE, Session, damage, main, mirror, to_windows, wait_for_window,
                   wait_until, write)

STATE = r"HKCU\Software\Marrowick\Tessvale\State"
CANCEL = 303  # the progress window's Cancel


def app_file(s, name):
    found = list(s.prefix.glob(f"drive_c/users/*/AppData/Local/Marrowick/Tessvale/{name}"))
    return found[0].read_text(encoding="utf-8") if found else ""


def test_a_slice_after_a_scheduled_pass_repairs_a_flipped_byte():
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        backup, backup_win = s.folder("BackUp")
        # Three copies: a slice reads one, the first in the walk's order.
        for name in ("a.txt", "b.txt", "c.txt"):
            write(docs / name, f"{name} holds this".encode(), 1_600_000_000)
        s.set_settings(backup_path=backup_win, mode=1, folders=[docs_win])
        assert s.run("/b") == 0  # a Quick pass: no slice after it
        assert "Rolling check" not in app_file(s, "Tessvale.log")
        copy = mirror(backup, docs) / "a.txt"
        damage(copy)
        s.set_settings(mode=2, freq=1)
        s.start("/b")  # the monitor: its scheduled pass after a minute, the slice after it
        wait_until(lambda: "Rolling check" in app_file(s, "Tessvale.log"), timeout=180, step=1,
                   what="the rolling check's slice")
        log = app_file(s, "Tessvale.log")
        assert "Repaired (damaged in the backup, copied again from its source): " in log
        assert copy.read_bytes() == (docs / "a.txt").read_bytes()
        history = wait_until(lambda: "after a pass" in app_file(s, "Backup history.txt") and
                             app_file(s, "Backup history.txt"), timeout=30, what="the history")
        record = [l for l in history.splitlines() if "after a pass" in l][0]
        assert "kind=verify" in record and "outcome=with failures" in record, record
        position = s.reg_values(STATE)["RollingCheck"]
        assert position.endswith("\\docs\\a.txt"), position


def test_a_cancelled_verification_says_so_and_is_not_all_good():
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        backup, backup_win = s.folder("BackUp")
        write(docs / "a.txt", b"alpha", 1_600_000_000)
        s.set_settings(backup_path=backup_win, folders=[docs_win])
        assert s.run("/b") == 0
        # A file far larger than the check could read before Cancel is clicked, taking no room:
        # sparse, directly in a copy folder with no source, so it has nothing to compare with.
        big = backup / "Q" / "big.bin"
        big.parent.mkdir()
        with open(big, "wb") as f:
            f.truncate(64 << 30)
        # The session's desktop, held open by the history window while /verify runs there.
        s.start("/history")
        wait_for_window(s, "Backup history - Tessvale@#32770")
        proc = subprocess.Popen(["wine", str(DRIVER), "--desktop", s.desktop, "run", "120000",
                                 to_windows(EXE), "/verify"], env=s.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        s.procs.append(proc)

        def cancel_shown():
            out = s.driver("children", "@#32770", check=False)
            return any(l.startswith(f"{CANCEL}\t") and "\tvisible\t" in l for l in out)
        wait_until(cancel_shown, timeout=90, what="the progress window's Cancel")
        s.driver("click", "@#32770", CANCEL)
        out, _ = proc.communicate(timeout=120)
        assert out.decode().split() == ["3"], out
        log = app_file(s, "Tessvale.log")
        assert "cancelled before its end" in log
        line = [l for l in log.splitlines() if "Verification started" in l][-1]
        assert "all good" not in line, line
        history = app_file(s, "Backup history.txt")
        record = [l for l in history.splitlines() if "kind=verify" in l][-1]
        assert "stopped" in record and "cancelled" in record, record


def test_a_verification_from_the_tray_menu_tells_its_outcome_in_a_balloon():
    with Session() as s:
        # No slice after the pass: the balloon is the menu's verification's alone.
        s.reg_set(r"HKCU\Software\Marrowick\Tessvale\StartUp", "RollingCheck", "0")
        proc, window, docs, mirror = start_monitor(s, mode=2, freq=60)
        (docs / "a.txt").write_text("alpha")
        s.driver("click", window, 405)  # Back up now
        wait_until(lambda: "kind=pass" in app_file(s, "Backup history.txt"), timeout=60,
                   what="the pass")
        damage(mirror / "a.txt", at=1)
        choose(s, MENU_VERIFY)
        verify = s.wait_window("Verify backup@#32770")
        s.driver("click", verify, 1)  # Start

        def balloon():
            shown = [l.split()[0] for l in s.driver("windows") if " tooltips_class32 visible" in l]
            return shown[0] if shown else None
        tip = wait_until(balloon, timeout=60, what="the verification's balloon")
        text = " ".join(s.driver("tooltip", tip))
        assert "1 damaged copy, repaired" in text, text
        assert (mirror / "a.txt").read_text() == "alpha"
        # Told once, by the balloon: no message box beside the monitor's own window.
        boxes = [l for l in s.driver("windows") if " #32770 visible" in l and l.endswith(" Tessvale")]
        assert len(boxes) <= 1, boxes


if __name__ == "__main__":
    main([test_a_slice_after_a_scheduled_pass_repairs_a_flipped_byte,
          test_a_cancelled_verification_says_so_and_is_not_all_good,
          test_a_verification_from_the_tray_menu_tells_its_outcome_in_a_balloon])
