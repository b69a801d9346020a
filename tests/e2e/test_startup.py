"""Start-up end to end: /a: appends folders, registration is written on every start but a
Quick /b, and the update shortcut appears when Favorites\\Software Updates exists."""
import getpass
import shutil

from tvlib import EXE, Session, main

ROOT = r"HKCU\Software\Marrowick\Tessvale"
VERB = r"HKCR\Folder\Shell\Tessvale"
RUN = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run"


def test_add_folder_appends_and_registers():
    with Session() as s:
        _, docs = s.folder("Docs")
        _, work = s.folder("My Work")
        assert s.run("/a:" + docs) == 0
        assert s.run("/A:" + work) == 0
        assert s.reg_values(ROOT + r"\Folders") == {"Folder1": docs, "Folder2": work}
        startup = s.reg_values(ROOT + r"\StartUp")
        assert startup["Folders"] == "2", startup
        assert startup["BackUpPath"] == r"c:\BackUp"
        assert startup["BackUpType"] == "1" and startup["BackUpFreq"] == "60"
        assert startup["AppPath"].endswith("\\")
        exe = '"' + startup["AppPath"] + 'Tessvale.exe"'
        assert s.reg_values(VERB) == {"(Default)": "&Add to list of folders to backup"}
        assert s.reg_values(VERB + r"\command") == {"(Default)": exe + " /a:%1"}
        assert s.reg_values(RUN).get("Tessvale") == exe + " /b"


def test_quick_logon_start_registers_nothing():
    with Session() as s:
        assert s.run("/b") == 0
        assert s.reg_values(VERB) is None
        assert "Tessvale" not in (s.reg_values(RUN) or {})


def test_update_shortcut_written_only_into_an_existing_software_updates_folder():
    with Session() as s:
        favorites = s.prefix / "drive_c" / "users" / getpass.getuser() / "Favorites"
        shortcut = favorites / "Software Updates" / "Tessvale.url"
        assert s.run("/a:C:\\x") == 0
        assert not shortcut.exists()
        shortcut.parent.mkdir(parents=True, exist_ok=True)
        shortcut.write_bytes(b"old content that is longer than the new one\r\n" * 4)
        assert s.run("/a:C:\\y") == 0
        text = shortcut.read_bytes()
        assert text.startswith(b"[InternetShortcut]\r\nURL=") and text.endswith(b"programs/Tessvale/update\r\n"), text
        assert text.count(b"\r\n") == 2


def test_executable_in_a_drive_root_gives_one_backslash():
    with Session() as s:
        shutil.copy(EXE, s.prefix / "drive_c" / "Tessvale.exe")
        assert s.wine("C:\\Tessvale.exe", "/a:C:\\x", timeout=120).returncode == 0
        assert s.reg_values(ROOT + r"\StartUp")["AppPath"] == "C:\\"
        assert s.reg_values(VERB + r"\command") == {"(Default)": '"C:\\Tessvale.exe" /a:%1'}


if __name__ == "__main__":
    main([test_add_folder_appends_and_registers, test_quick_logon_start_registers_nothing,
          test_update_shortcut_written_only_into_an_existing_software_updates_folder,
          test_executable_in_a_drive_root_gives_one_backslash])
