"""Runs the real Tessvale.exe under Wine for the end-to-end tests, and drives its windows.

Each Session has its own Wine prefix (a copy of the template), its own named virtual desktop
on the X display, and ends everything of that prefix when it closes.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(os.environ.get("TESSVALE_SOURCE", Path(__file__).resolve().parents[2]))
BUILD = Path(os.environ.get("TESSVALE_BUILD", SOURCE / "build" / "win"))
EXE = BUILD / "Tessvale.exe"
DRIVER = BUILD / "tvdriver.exe"
# The hidden file each pass marks its backup folder with, for its record of the copies.
PASS_MARKER = "~tv pass.tmp"
# The backup folder's identity file, the program's own like the pass marker.
BACKUP_ID = "~tv backup id.tmp"
OWN_FILES = {PASS_MARKER, BACKUP_ID}


# The Wine set-up the shell scripts use as well.
sys.path.insert(0, str(SOURCE / "scripts"))
from wineenv import display_usable, new_prefix as make_prefix, start_xvfb, wine_env  # noqa: E402,F401


def wine_processes(prefix):
    """File names (lower case) of the Windows programs running in a Wine prefix."""
    names = []
    for proc in Path("/proc").iterdir():
        try:
            environ = (proc / "environ").read_bytes().split(b"\0")
            if f"WINEPREFIX={prefix}".encode() not in environ:
                continue
            argv0 = (proc / "cmdline").read_bytes().split(b"\0")[0].decode("utf-8", "replace")
        except (OSError, ValueError):
            continue
        names.append(re.split(r"[\\/]", argv0)[-1].lower())
    return names


class Session:
    """One Wine prefix and desktop. Use as a context manager."""

    def __init__(self, desktop="Tessvale", size="1024x768"):
        # Each session has a display of its own: tests run side by side, and real mouse clicks
        # must land on this session's desktop, not on another test's window.
        self.saved_display = os.environ.get("DISPLAY")
        self.xvfb, os.environ["DISPLAY"] = start_xvfb()
        self.root = Path(tempfile.mkdtemp(prefix="tessvale-e2e-"))
        self.prefix = self.root / "prefix"
        self.prefix.mkdir()
        make_prefix(self.prefix)
        self.env = wine_env(self.prefix)
        self.desktop = desktop
        self.size = size
        self.procs = []
        # Start Wine's server and services with no pipes of ours: a daemon that inherited a
        # captured stdout would keep a later subprocess.run waiting for its end of file.
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        for p in self.procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.root, ignore_errors=True)
        self.xvfb.terminate()  # lets Xvfb remove its lock and socket
        self.xvfb.wait(timeout=10)
        if self.saved_display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.saved_display

    # --- paths -------------------------------------------------------------------------------
    def folder(self, name):
        """A Linux folder inside the session, created; returns (linux_path, windows_path)."""
        p = self.root / name
        p.mkdir(parents=True, exist_ok=True)
        return p, to_windows(p)

    # --- running -----------------------------------------------------------------------------
    def wine(self, *args, timeout=60, check=False):
        return subprocess.run(["wine", *args], env=self.env, capture_output=True, timeout=timeout,
                              check=check, text=True, encoding="utf-8", errors="replace")

    def start(self, *args):
        """Starts Tessvale.exe on the session's desktop; returns the Popen."""
        proc = subprocess.Popen(["wine", "explorer", f"/desktop={self.desktop},{self.size}", str(EXE), *args],
                                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc

    def run(self, *args, timeout=120):
        """Runs Tessvale.exe on the desktop and waits for the process to end; returns its code."""
        proc = subprocess.run(["wine", str(EXE), *args], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=timeout)
        return proc.returncode

    def wait_exit(self, proc, timeout=60):
        return proc.wait(timeout=timeout)

    def processes(self):
        """File names (lower case) of the Windows programs running in this session's prefix."""
        return wine_processes(self.prefix)

    def tessvale_running(self):
        return "tessvale.exe" in self.processes()

    def driver(self, *args, check=True, timeout=60):
        """Runs one tvdriver command on the session's desktop; returns its output lines."""
        r = subprocess.run(["wine", str(DRIVER), "--desktop", self.desktop, *map(str, args)],
                           env=self.env, capture_output=True, timeout=timeout)
        out = r.stdout.decode("utf-8", "replace").replace("\r\n", "\n").rstrip("\n")
        if check and r.returncode != 0:
            raise AssertionError(f"tvdriver {' '.join(map(str, args))}: {out}")
        return out.split("\n") if out else []

    def wait_window(self, window, timeout_ms=15000):
        return self.driver("wait", window, timeout_ms)[0]

    # --- registry ----------------------------------------------------------------------------
    def reg_values(self, key):
        """{name: data} of the REG_SZ values of a key; None when the key is missing."""
        r = self.wine("reg", "query", key)
        if r.returncode != 0:
            return None
        values = {}
        for line in r.stdout.splitlines():
            m = re.match(r"^\s{4}(.*?)\s{4}(REG_\w+)\s{4}(.*)$", line)
            if not m:
                m2 = re.match(r"^\s{4}(.*?)\s{4}(REG_\w+)\s*$", line)
                if m2:
                    values[m2.group(1)] = ""
                continue
            values[m.group(1)] = m.group(3)
        return values

    def reg_set(self, key, name, data):
        self.wine("reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", data, "/f", check=True)

    def set_settings(self, backup_path=None, mode=None, freq=None, folders=None):
        key = r"HKCU\Software\Marrowick\Tessvale\StartUp"
        if backup_path is not None:
            self.reg_set(key, "BackUpPath", backup_path)
        if mode is not None:
            self.reg_set(key, "BackUpType", str(mode))
        if freq is not None:
            self.reg_set(key, "BackUpFreq", str(freq))
        if folders is not None:
            self.reg_set(key, "Folders", str(len(folders)))
            for i, f in enumerate(folders, 1):
                self.reg_set(r"HKCU\Software\Marrowick\Tessvale\Folders", f"Folder{i}", f)

    def screenshot(self, path):
        subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root", str(path)], check=True)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], check=True,
                       env=dict(os.environ, DISPLAY=os.environ["DISPLAY"]))


def to_windows(path):
    """Wine's Z: drive is the Linux root."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def mirror(backup, source):
    """Where a pass keeps the copy of a Linux folder seen through Wine's Z: drive."""
    return backup / "Z" / Path(source).resolve().relative_to("/")


def write(path, data, mtime):
    """A file with its modification time; text is written as UTF-8."""
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data.encode("utf-8") if isinstance(data, str) else data)
    os.utime(path, (mtime, mtime))


def damage(path, at=3):
    """One byte flipped, size and time kept: what bit rot looks like."""
    stat = path.stat()
    data = bytearray(path.read_bytes())
    data[at] ^= 0x20
    path.write_bytes(bytes(data))
    os.utime(path, ns=(stat.st_atime_ns, stat.st_mtime_ns))


def wait_until(predicate, timeout=30, step=0.1, what="condition"):
    """Polls until predicate() is true; fails the test after timeout seconds. Never a timing
    assertion: the timeout only bounds a wait for something that must happen."""
    end = time.time() + timeout
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


def wait_for_window(s, window, timeout=60):
    """The handle ("0x...") of window once the driver finds it ("title@class")."""
    def ready():
        try:
            out = s.driver("wait", window, 2000, check=False, timeout=20)
        except subprocess.TimeoutExpired:
            return None
        return out[0] if out and out[0].startswith("0x") else None
    return wait_until(ready, timeout, step=0.5, what=window)


def chosen(tests, argv):
    """The tests the command line asks for: all of them; "--only a,b" those named; "--except a,b"
    all others (a long file runs as several ctest entries side by side, and a test added to the
    file lands in its "--except" entry). A name the file does not have is an error, never a test
    quietly left out."""
    if not argv:
        return tests
    if len(argv) != 2 or argv[0] not in ("--only", "--except"):
        raise SystemExit(f"usage: {sys.argv[0]} [--only|--except name,name...]")
    names = set(argv[1].split(","))
    unknown = names - {t.__name__ for t in tests}
    if unknown:
        raise SystemExit(f"no such test: {', '.join(sorted(unknown))}")
    return [t for t in tests if (t.__name__ in names) == (argv[0] == "--only")]


def main(tests):
    """Runs the test functions in order (those the command line chooses); prints 'N passed,
    M failed' and exits with the result."""
    import signal
    import traceback
    tests = chosen(tests, sys.argv[1:])
    # Stopped from outside (ctest's time limit, Ctrl-C on the runner): the open sessions and media
    # still end through their context managers, so nothing stays mounted or running.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    passed = failed = 0
    for t in tests:
        # The time each took, to balance the ctest entries by; never a check.
        start = time.monotonic()
        try:
            t()
            passed += 1
            print(f"PASS {t.__name__} ({time.monotonic() - start:.1f} s)", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL {t.__name__} ({time.monotonic() - start:.1f} s)", flush=True)
            traceback.print_exc()
    print(f"{passed} passed, {failed} failed", flush=True)
    raise SystemExit(1 if failed else 0)
