"""The per-user installer end to end: a silent install writes the program, its Start menu
shortcut, the per-user logon entry and folder verb and the Add/Remove Programs entry; the
installed program runs as a tray monitor; a silent uninstall ends that monitor and leaves nothing
of the program but the user's settings."""
import getpass
import re
import subprocess

from tvlib import BUILD, DRIVER, EXE, SOURCE, Session, main, wait_until

SETUP = BUILD / "Tessvale-setup.exe"
UNINSTALL_ENTRY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessvale"
RUN = r"Software\Microsoft\Windows\CurrentVersion\Run"
VERB = r"Software\Classes\Folder\shell\Tessvale"
SETTINGS = r"HKCU\Software\Marrowick\Tessvale\StartUp"
MONITOR = "Tessvale@#32770"
MUTEX = r"Local\Tessvale.Monitor"


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(Tessvale VERSION ([0-9.]+)", text).group(1)


def installed_paths(s):
    user = s.prefix / "drive_c" / "users" / getpass.getuser()
    folder = user / "AppData" / "Local" / "Programs" / "Tessvale"
    shortcut = user / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Tessvale.lnk"
    windows_folder = "C:\\users\\" + getpass.getuser() + "\\AppData\\Local\\Programs\\Tessvale"
    return folder, shortcut, windows_folder


def start_on_desktop(s, program, *args):
    """Runs a Windows program on the session's desktop, where the monitor's windows live (a
    broadcast reaches only the windows of the sender's desktop)."""
    return subprocess.Popen(["wine", "explorer", f"/desktop={s.desktop},{s.size}", program, *args],
                            env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def start_stand_in(s, message):
    """A stand-in for a running monitor: holds the monitor's mutex and answers MESSAGE ("-":
    never) by ending. Returns the Popen; its output ends with "asked" or "timeout"."""
    proc = subprocess.Popen(["wine", str(DRIVER), "--desktop", s.desktop, "standin", MUTEX,
                             message, "60000"], env=s.env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    assert proc.stdout.readline().strip() == "ready"
    return proc


def uninstall_silently(s, uninstaller):
    """Runs the silent uninstall and waits for it: the uninstaller copies itself to a temporary
    folder, starts the copy and returns at once."""
    before = s.processes()
    start_on_desktop(s, uninstaller, "/S").wait(timeout=120)
    wait_until(lambda: all(name in before for name in s.processes()), 120, step=0.5,
               what="the uninstaller's end")


def installed(s):
    """Checks the silent install's files and entries; returns the program's Windows path."""
    folder, shortcut, win_folder = installed_paths(s)
    exe = win_folder + "\\Tessvale.exe"
    assert (folder / "Tessvale.exe").read_bytes() == EXE.read_bytes()
    assert (folder / "Uninstall.exe").exists()
    assert shortcut.exists()
    assert s.reg_values("HKCU\\" + RUN).get("Tessvale") == f'"{exe}" /b'
    assert s.reg_values("HKCU\\" + VERB) == {"(Default)": "&Add to list of folders to backup"}
    assert s.reg_values("HKCU\\" + VERB + r"\command") == {"(Default)": f'"{exe}" /a:%1'}
    entry = s.reg_values(UNINSTALL_ENTRY)
    size = int(entry.pop("EstimatedSize"), 16)
    assert size >= EXE.stat().st_size // 1024, size
    assert entry == {
        "DisplayName": "Tessvale",
        "DisplayVersion": project_version(),
        "Publisher": "Marrowick",
        "DisplayIcon": f'"{exe}",0',
        "UninstallString": f'"{win_folder}\\Uninstall.exe"',
        "QuietUninstallString": f'"{win_folder}\\Uninstall.exe" /S',
        "InstallLocation": win_folder,
        "NoModify": "0x1",
        "NoRepair": "0x1",
    }, entry
    return exe


def test_silent_install_run_and_uninstall():
    assert SETUP.exists(), f"{SETUP} was not built (is makensis installed?)"
    with Session() as s:
        (s.prefix / "drive_c" / "Backup").mkdir()
        (s.prefix / "drive_c" / "Data").mkdir()
        s.set_settings(backup_path=r"C:\Backup", mode=2, freq=60, folders=[r"C:\Data"])

        assert s.wine(str(SETUP), "/S", timeout=180).returncode == 0
        exe = installed(s)
        folder, shortcut, win_folder = installed_paths(s)
        uninstaller = win_folder + "\\Uninstall.exe"

        # The installed program at logon, in Schedule mode: a tray monitor that stays. Under Wine
        # it also writes the machine-wide entries, which the uninstaller must remove.
        start_on_desktop(s, exe, "/b")
        monitor = s.wait_window(MONITOR, 60000)
        assert s.tessvale_running()
        wait_until(lambda: (s.reg_values("HKLM\\" + RUN) or {}).get("Tessvale"), 30,
                   what="the program's own registration")

        # A monitor that does not end: the silent uninstall gives up and changes nothing.
        stubborn = start_stand_in(s, "-")
        uninstall_silently(s, uninstaller)
        assert (folder / "Tessvale.exe").exists() and shortcut.exists()
        assert s.reg_values(UNINSTALL_ENTRY)["DisplayName"] == "Tessvale"
        stubborn.kill()
        stubborn.wait()

        # The real monitor heard that uninstaller's request and ended; start it again, so the
        # next uninstall has a monitor to end.
        wait_until(lambda: not s.tessvale_running(), 30, what="the monitor's end")
        start_on_desktop(s, exe, "/b")
        s.wait_window(MONITOR, 60000)
        assert s.tessvale_running()
        uninstall_silently(s, uninstaller)

        assert not s.tessvale_running()
        assert not folder.exists(), list(folder.iterdir())
        assert not shortcut.exists()
        for root in ("HKCU", "HKLM"):
            assert "Tessvale" not in (s.reg_values(root + "\\" + RUN) or {}), root
            assert s.reg_values(root + "\\" + VERB) is None, root
        assert s.reg_values(r"HKCR\Folder\shell\Tessvale") is None
        assert s.reg_values(UNINSTALL_ENTRY) is None
        # A silent uninstall keeps the user's settings.
        assert s.reg_values(SETTINGS)["BackUpType"] == "2"


def uninstall_answering(s, uninstaller, answer):
    """Runs the uninstaller with its pages: confirms, answers the settings question, closes.
    Returns the question's text."""
    title = f"Tessvale {project_version()} Uninstall"

    def uninstaller_windows():
        """Visible dialogs with the uninstaller's title (its pages add a blank to it)."""
        found = []
        for line in s.driver("windows"):
            handle, cls, visible, *rest = line.split(" ", 3)
            if cls == "#32770" and visible == "visible" and rest and rest[0].strip() == title:
                found.append(handle)
        return found

    start_on_desktop(s, uninstaller)
    window = wait_until(lambda: (uninstaller_windows() or [None])[0], 90, step=0.5,
                        what="the uninstaller's window")
    s.driver("click", window, "&Uninstall")
    box = wait_until(lambda: next((h for h in uninstaller_windows() if h != window), None), 60,
                     step=0.3, what="the settings question")
    text = "\n".join(s.driver("answer", box, answer))
    wait_until(lambda: "&Close" in "\t".join(s.driver("children", window, check=False)), 60,
               step=0.3, what="the finished page")
    s.driver("click", window, "&Close")
    wait_until(lambda: s.reg_values(UNINSTALL_ENTRY) is None and
               all(not name.startswith("un") for name in s.processes()), 60, step=0.5,
               what="the uninstaller's end")
    return text


def test_uninstall_asks_before_deleting_settings():
    # Answer, and whether the settings (and the log beside them) are still there afterwards.
    cases = [("&No", True), ("&Yes", False)]
    assert SETUP.exists(), f"{SETUP} was not built (is makensis installed?)"
    for answer, kept in cases:
        with Session() as s:
            s.set_settings(backup_path=r"C:\Backup", mode=1, folders=[r"C:\Data"])
            log = (s.prefix / "drive_c" / "users" / getpass.getuser() / "AppData" / "Local" /
                   "Marrowick" / "Tessvale" / "Tessvale.log")
            log.parent.mkdir(parents=True)
            log.write_text("a line\r\n")
            assert s.wine(str(SETUP), "/S", timeout=180).returncode == 0
            folder, shortcut, win_folder = installed_paths(s)
            text = uninstall_answering(s, win_folder + "\\Uninstall.exe", answer)
            assert text.startswith("Also delete your Tessvale settings"), text
            assert not folder.exists() and not shortcut.exists()
            assert (s.reg_values(SETTINGS) is not None) == kept, answer
            assert log.exists() == kept, answer


if __name__ == "__main__":
    main([test_silent_install_run_and_uninstall, test_uninstall_asks_before_deleting_settings])
