"""What passes leave out, end to end: in Immediately mode an editor-like save (a temporary file
renamed over the document, its owner file held open without sharing) gives one pass with the new
content and no balloon; the Leave out dialog driven through Add, Remove and Restore defaults, with
its choices saved by Close."""
import subprocess
import time

from tvlib import DRIVER, Session, main, to_windows, wait_until
from test_tray import LABEL, WATCHING, wait_monitor
from test_ui import message_box, wait_main

ROOT = r"HKCU\Software\Marrowick\Tessvale"
SETTINGS = "Tessvale settings@#32770"
LEAVE_OUT = "Leave out@#32770"
SETTINGS_BUTTON, OK, CANCEL = 615, 1, 2
COMBO_VERSIONS, LEAVE_OUT_BUTTON = 671, 672
LIST, PATTERN, ADD, REMOVE, DEFAULTS, SYSTEM, HIDDEN = 682, 683, 684, 685, 686, 688, 689
CLOSE = 614
DEFAULTS_LIST = ["~$*", "Thumbs.db", "desktop.ini", "$RECYCLE.BIN\\",
                 "System Volume Information\\"]


def items(s, window, list_id):
    lines = s.driver("items", window, list_id)
    return int(lines[0].split()[1]), lines[1:]


def pass_lines(s):
    logs = list(s.prefix.glob("drive_c/users/*/AppData/Local/Marrowick/Tessvale/Tessvale.log"))
    if not logs:
        return []
    text = logs[0].read_bytes().decode("utf-8-sig")
    return [line[20:] for line in text.split("\r\n") if line[20:].startswith("Backup started")]


def balloon_shown(s):
    return any(" tooltips_class32 visible" in l for l in s.driver("windows"))


def test_an_editor_like_save_gives_one_pass_and_no_balloon():
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        backup, backup_win = s.folder("BackUp")
        (docs / "report.docx").write_text("first draft")
        s.set_settings(backup_path=backup_win, mode=3, freq=1, folders=[docs_win])
        s.start("/b")
        window = wait_monitor(s)
        wait_until(lambda: s.driver("text", window, LABEL) == [WATCHING], timeout=60,
                   what="the watching text")
        mirror = backup / "Z" / str(docs.resolve()).lstrip("/")

        # The word processor opens the document: its owner file, held without sharing.
        owner = docs / "~$report.docx"
        owner.write_text("owner")
        holder = subprocess.Popen(["wine", str(DRIVER), "--desktop", s.desktop, "hold",
                                   to_windows(owner), "600000"],
                                  env=s.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        s.procs.append(holder)
        assert holder.stdout.readline().decode().strip() == "held"
        # The start's pass has ended (the watching text is back), and the owner file is left
        # out: every pass in the log from now on is one the save started.
        before = len(pass_lines(s))

        # The save: a temporary file written, then renamed over the document.
        (docs / "report.tmp").write_text("final version")
        (docs / "report.tmp").replace(docs / "report.docx")
        wait_until(lambda: (mirror / "report.docx").exists()
                   and (mirror / "report.docx").read_text() == "final version",
                   timeout=30, what="the new content in the backup")
        wait_until(lambda: len(pass_lines(s)) > before, timeout=30, what="the pass in the log")
        # Long enough for a second pass, were one started by the same save, to show.
        time.sleep(3)
        lines = pass_lines(s)[before:]
        assert len(lines) == 1, lines
        assert lines[0].endswith(" 0 failures, 1 left out."), lines
        assert not (mirror / "~$report.docx").exists()
        assert not (mirror / "report.tmp").exists()
        assert not balloon_shown(s)
        holder.kill()


def test_the_leave_out_dialog_adds_removes_restores_defaults_and_close_saves():
    with Session() as s:
        data = s.prefix / "drive_c" / "Data"
        for name in ("Docs", "Backup"):
            (data / name).mkdir(parents=True, exist_ok=True)
        s.set_settings(backup_path=r"C:\Data\Backup", mode=1, freq=60, folders=[r"C:\Data\Docs"])
        s.start()
        window = wait_main(s)
        s.driver("click", window, SETTINGS_BUTTON)
        settings = s.wait_window(SETTINGS)
        s.driver("click", settings, LEAVE_OUT_BUTTON)
        dialog = s.wait_window(LEAVE_OUT)
        assert items(s, dialog, LIST) == (-1, DEFAULTS_LIST)
        checks = {l.split("\t")[0]: l.split("\t")[4] for l in s.driver("children", dialog)}
        assert (checks[str(SYSTEM)], checks[str(HIDDEN)]) == ("checked", "-")

        # An unusable pattern is refused with its reason, and the dialog stays.
        for typed, reason in [("a/b", '"a/b" cannot be used. Separate folders with \\, not with /.'),
                              ("thumbs.DB", '"thumbs.DB" is already in the list.')]:
            s.driver("settext", dialog, PATTERN, typed)
            s.driver("click", dialog, ADD)
            shown = "\n".join(s.driver("answer", message_box(s, window), "OK"))
            assert shown == reason, shown
            assert items(s, dialog, LIST) == (-1, DEFAULTS_LIST)

        s.driver("settext", dialog, PATTERN, "node_modules\\")
        s.driver("click", dialog, ADD)
        assert items(s, dialog, LIST) == (5, DEFAULTS_LIST + ["node_modules\\"])
        s.driver("select", dialog, LIST, 0)
        s.driver("click", dialog, REMOVE)
        assert items(s, dialog, LIST) == (0, DEFAULTS_LIST[1:] + ["node_modules\\"])
        s.driver("click", dialog, SYSTEM)
        s.driver("click", dialog, DEFAULTS)
        assert items(s, dialog, LIST) == (-1, DEFAULTS_LIST)
        checks = {l.split("\t")[0]: l.split("\t")[4] for l in s.driver("children", dialog)}
        assert checks[str(SYSTEM)] == "checked"

        s.driver("settext", dialog, PATTERN, "*.bak")
        s.driver("click", dialog, ADD)
        s.driver("click", dialog, HIDDEN)
        s.driver("click", dialog, OK)
        s.driver("gone", LEAVE_OUT)
        s.driver("select", settings, COMBO_VERSIONS, 0)  # for a month
        s.driver("click", settings, OK)
        s.driver("gone", SETTINGS)
        # Cancel in a second visit changes nothing.
        s.driver("click", window, SETTINGS_BUTTON)
        settings = s.wait_window(SETTINGS)
        s.driver("click", settings, LEAVE_OUT_BUTTON)
        dialog = s.wait_window(LEAVE_OUT)
        assert items(s, dialog, LIST)[1] == DEFAULTS_LIST + ["*.bak"]
        s.driver("select", dialog, LIST, 5)
        s.driver("click", dialog, REMOVE)
        s.driver("click", dialog, CANCEL)
        s.driver("gone", LEAVE_OUT)
        s.driver("click", settings, OK)
        s.driver("gone", SETTINGS)

        s.driver("click", window, CLOSE)
        wait_until(lambda: not s.tessvale_running(), 30, what="the program to end")
        exclude = s.reg_values(ROOT + r"\Exclude")
        expected = {f"Pattern{i}": p for i, p in enumerate(DEFAULTS_LIST + ["*.bak"], 1)}
        expected["Count"] = "6"
        assert exclude == expected, exclude
        startup = s.reg_values(ROOT + r"\StartUp")
        assert (startup["LeaveOutSystem"], startup["LeaveOutHidden"], startup["KeepVersions"]) == \
            ("1", "1", "1"), startup


if __name__ == "__main__":
    main([test_an_editor_like_save_gives_one_pass_and_no_balloon,
          test_the_leave_out_dialog_adds_removes_restores_defaults_and_close_saves])
