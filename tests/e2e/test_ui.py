"""The configuration windows end to end: the folder list window with the real folder picker,
the Remove question, the settings dialog's checks and boxes, Close saving in display order,
and the close box saving nothing."""
import subprocess

from tvlib import Session, main, wait_until

ROOT = r"HKCU\Software\Marrowick\Tessvale"
MAIN = "Tessvale@#32770"
SETTINGS = "Tessvale settings@#32770"
LIST1, ADD, REMOVE, CLOSE, SETTINGS_BUTTON = 611, 612, 613, 614, 615
TEXT1, OK, BROWSE, OPTION_SCHEDULE, TEXT2 = 661, 1, 662, 665, 667
ERROR_TAIL = "If this problem persists, contact the System Administrator."


def wait_main(s):
    """The folder list window's handle, once the desktop and the window exist."""
    def ready():
        try:
            out = s.driver("wait", MAIN, 2000, check=False, timeout=20)
        except subprocess.TimeoutExpired:
            return None
        return out[0] if out and out[0].startswith("0x") else None
    return wait_until(ready, 90, step=0.5, what="the folder list window")


def items(s, window):
    lines = s.driver("items", window, LIST1)
    return int(lines[0].split()[1]), lines[1:]


def message_box(s, not_this):
    """Handle of the visible box titled Tessvale (the folder list window has that title too)."""
    def find():
        for line in s.driver("windows"):
            handle, cls, visible, *title = line.split(" ", 3)
            if cls == "#32770" and visible == "visible" and title == ["Tessvale"] and handle != not_this:
                return handle
        return None
    return wait_until(find, 20, step=0.2, what="a message box")


def answer(s, box, button):
    """Clicks a button of the box; returns the box's text."""
    return "\n".join(s.driver("answer", box, button))


def option_state(s, dialog):
    """The control with the focus, the checked option and whether the period box is enabled."""
    children = {line.split("\t")[0]: line.split("\t") for line in s.driver("children", dialog)}
    checked = [i for i in ("664", "665", "666") if children[i][4] == "checked"]
    return (s.driver("focus", dialog)[0].split()[0], checked, children[str(TEXT2)][3])


def press(s, dialog, key, expected):
    s.driver("key", dialog, key)
    wait_until(lambda: option_state(s, dialog) == expected, 10,
               what=f"key {key:#x} giving {expected}")


def make_folders(s):
    data = s.prefix / "drive_c" / "Data"
    for name in ("Docs/Sub", "alpha", ".hidden", "Backup"):
        (data / name).mkdir(parents=True, exist_ok=True)


def test_edit_list_and_settings_then_close_saves_in_display_order():
    with Session() as s:
        make_folders(s)
        s.set_settings(backup_path=r"C:\Data", mode=1, freq=60,
                       folders=[r"C:\Data\Docs", r"C:\Data\alpha"])
        s.start()
        window = wait_main(s)
        assert items(s, window) == (0, [r"C:\Data\alpha", r"C:\Data\Docs"])
        assert s.driver("focus", window) == [f"{LIST1} ListBox"]

        # Add through the real picker, opened at the selected folder.
        s.driver("select", window, LIST1, 1)
        s.driver("click", window, ADD)
        picker = s.wait_window("Browse for Folder@#32770")
        s.driver("treeselect", picker, "Desktop/My Computer/(C:)/Data/Docs/Sub")
        s.driver("click", picker, "OK")
        s.driver("gone", picker)
        expected = [r"C:\Data\alpha", r"C:\Data\Docs", r"C:\Data\Docs\Sub"]
        assert items(s, window) == (1, expected)

        # Remove: No keeps the list, Yes removes and selects the first item.
        s.driver("click", window, REMOVE)
        question = answer(s, message_box(s, window), "&No")
        assert question == ("Are you sure you want to remove C:\\Data\\Docs from the list of "
                            "folders to backup?"), question
        assert items(s, window) == (1, expected)
        s.driver("click", window, REMOVE)
        answer(s, message_box(s, window), "&Yes")
        wait_until(lambda: items(s, window) == (0, [r"C:\Data\alpha", r"C:\Data\Docs\Sub"]),
                   10, what="the item removed")

        # Settings: each rejected OK shows its box and leaves the dialog open.
        s.driver("click", window, SETTINGS_BUTTON)
        dialog = s.wait_window(SETTINGS)
        cases = [
            ("", "60", "Backup path cannot be left empty. Enter a valid backup path or click cancel.",
             "OK"),
            # A missing folder is told as such; it is made only when the user says Yes.
            (r"C:\Data\Nope", "60", "C:\\Data\\Nope does not exist.\n\nCreate it?", "&No"),
            (r"C:\Data\Nope\Deeper", "60", r"C:\Data\Nope\Deeper does not exist.", "OK"),
            (r"C:\Data\.hidden", "60", r"C:\Data\.hidden is an invalid back up path.", "OK"),
            (r"C:\Data\Backup", "abc",
             "An unexpected error has occurred.\n\nError 13: Type mismatch\r\r" + ERROR_TAIL, "OK"),
        ]
        s.driver("click", dialog, OPTION_SCHEDULE)
        for path, period, text, button in cases:
            s.driver("settext", dialog, TEXT1, path)
            s.driver("settext", dialog, TEXT2, period)
            s.driver("click", dialog, OK)
            shown = answer(s, message_box(s, window), button)
            assert shown.replace("\r\n", "\n") == text.replace("\r\n", "\n"), (path, shown)
            assert s.driver("wait", SETTINGS, 100) == [dialog]
            if period == "60":
                wait_until(lambda: s.driver("focus", dialog) == [f"{TEXT1} Edit"], 10,
                           what="the focus back in the path box")
        assert not (s.prefix / "drive_c" / "Data" / "Nope").exists()  # "No": nothing made
        s.driver("settext", dialog, TEXT2, "2.5")
        s.driver("click", dialog, OK)
        s.driver("gone", SETTINGS)

        s.driver("click", window, CLOSE)
        s.driver("gone", MAIN)
        wait_until(lambda: not s.tessvale_running(), 30, what="the program to end")
        assert s.reg_values(ROOT + r"\Folders") == {"Folder1": r"C:\Data\alpha",
                                                     "Folder2": r"C:\Data\Docs\Sub"}
        startup = s.reg_values(ROOT + r"\StartUp")
        assert (startup["BackUpPath"], startup["BackUpType"], startup["BackUpFreq"],
                startup["Folders"]) == (r"C:\Data\Backup", "2", "2", "2"), startup


def test_close_box_saves_nothing_and_about_names_the_version():
    with Session() as s:
        make_folders(s)
        s.set_settings(backup_path=r"C:\Data", mode=3, freq=5,
                       folders=[r"C:\Data\Docs", r"C:\Data\alpha"])
        before = (s.reg_values(ROOT + r"\Folders"), s.reg_values(ROOT + r"\StartUp"))
        s.start()
        window = wait_main(s)
        s.driver("command", window, 736)  # Help > About...
        def about_box():
            for line in s.driver("windows"):
                handle, cls, visible, *title = line.split(" ", 3)
                if cls == "#32770" and visible == "visible" and title and title[0].startswith("About"):
                    return handle
            return None
        about = wait_until(about_box, 20, what="the About box")
        texts = "\n".join(line.split("\t")[-1] for line in s.driver("children", about))
        assert "Tessvale 1.0.24" in texts, texts
        s.driver("post", about, 0x10, 0, 0)  # WM_CLOSE
        s.driver("gone", about)

        # Tab stops at the selected option only, in the dialog's order; the arrow keys move
        # round all three options, whatever stands between them.
        s.driver("click", window, SETTINGS_BUTTON)
        dialog = s.wait_window(SETTINGS)
        TAB, DOWN, UP = 0x09, 0x28, 0x26
        immediately = ["666"]
        wait_until(lambda: option_state(s, dialog) == (str(TEXT1), immediately, "disabled"), 10,
                   what="the dialog loaded")
        for focus in ("1", "2", str(BROWSE), "666"):
            press(s, dialog, TAB, (focus, immediately, "disabled"))
        press(s, dialog, DOWN, ("664", ["664"], "disabled"))
        press(s, dialog, DOWN, ("665", ["665"], "enabled"))
        press(s, dialog, DOWN, ("666", ["666"], "disabled"))
        press(s, dialog, UP, ("665", ["665"], "enabled"))
        press(s, dialog, TAB, (str(TEXT2), ["665"], "enabled"))

        # Esc cancels the settings dialog wherever the focus is.
        s.driver("settext", dialog, TEXT1, r"C:\Data\Docs")
        s.driver("key", dialog, 0x1B)
        s.driver("gone", SETTINGS)

        s.driver("click", window, REMOVE)
        answer(s, message_box(s, window), "&Yes")
        wait_until(lambda: items(s, window)[1] == [r"C:\Data\Docs"], 10, what="the item removed")
        s.driver("post", window, 0x10, 0, 0)  # the close box
        s.driver("gone", MAIN)
        wait_until(lambda: not s.tessvale_running(), 30, what="the program to end")
        assert (s.reg_values(ROOT + r"\Folders"), s.reg_values(ROOT + r"\StartUp")) == before


if __name__ == "__main__":
    main([test_edit_list_and_settings_then_close_saves_in_display_order,
          test_close_box_saves_nothing_and_about_names_the_version])
