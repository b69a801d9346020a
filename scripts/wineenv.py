#!/usr/bin/env python3
"""The Wine set-up every script and test shares: the environment, the X display, the template
prefix (made once, about 10 s) and fresh prefixes copied from it.

Imported by the end-to-end tests (tests/e2e/tvlib.py) and the demo; scripts/wine-env.sh calls it
for the shell scripts:
    wineenv.py shell-env          export lines for the Wine variables and the template's path
    wineenv.py ensure-display     nothing when $DISPLAY works, else starts an Xvfb that outlives
                                  this process and prints DISPLAY and TESSVALE_XVFB_PID for eval
    wineenv.py template           makes the template prefix unless it is there
    wineenv.py new-prefix DIR     fills DIR with a fresh copy of the template
"""
import hashlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# Quiet Wine, no .NET or Gecko installer prompts, a 32-bit prefix.
WINE_DEFAULTS = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=", "WINEARCH": "win32"}
WINE_FONTS = Path("/usr/share/wine/fonts")


def _output(command):
    try:
        return subprocess.run(command, capture_output=True).stdout
    except OSError:
        return b""


def template_key():
    """Named after what goes into the template (Wine's version and its font files), so a template
    made before fonts-wine was installed, or by another Wine, is never reused."""
    listing = _output(["ls", str(WINE_FONTS)]) if WINE_FONTS.is_dir() else b""
    return hashlib.md5(_output(["wine", "--version"]) + listing).hexdigest()[:12]


def template_path():
    """The template prefix: $TESSVALE_WINE_TEMPLATE when set, else one per template key."""
    if not os.environ.get("TESSVALE_WINE_TEMPLATE"):
        os.environ["TESSVALE_WINE_TEMPLATE"] = f"/tmp/tessvale-wine-template-{template_key()}"
    return Path(os.environ["TESSVALE_WINE_TEMPLATE"])


def wine_env(prefix):
    """The environment for running Wine in prefix."""
    env = dict(os.environ)
    env.update(WINE_DEFAULTS, WINEPREFIX=str(prefix))
    return env


def display_usable():
    """Whether $DISPLAY names a display that answers (trusted when xdpyinfo is not installed)."""
    display = os.environ.get("DISPLAY")
    if not display:
        return False
    if not shutil.which("xdpyinfo"):
        return True
    return subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def start_xvfb(detached=False):
    """A private Xvfb on a display it picks itself; returns (process, ":N"). A detached one lives on
    after this process, for a shell to end."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=detached)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        proc.kill()
        raise RuntimeError("could not start Xvfb")
    return proc, f":{number}"


def make_template():
    """Makes the template prefix unless it is there; safe when two runs race to make it."""
    template = template_path()
    if (template / "system.reg").exists():
        return template
    tmp = Path(tempfile.mkdtemp(prefix=template.name + ".", dir=template.parent))
    env = wine_env(tmp)
    subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env)
    # Wine's own fonts into the prefix: without Marlett the caption buttons show letters, and
    # without Tahoma dialogs fall back to a wider font.
    if WINE_FONTS.is_dir():
        fonts = tmp / "drive_c" / "windows" / "Fonts"
        for font in WINE_FONTS.glob("*.ttf"):
            if not (fonts / font.name).exists():
                shutil.copy2(font, fonts / font.name)
    else:
        print("warning: fonts-wine is not installed; windows will use a fallback font",
              file=sys.stderr)
    if not (template / "system.reg").exists():
        shutil.rmtree(template, ignore_errors=True)
        try:
            tmp.rename(template)
        except OSError:  # another run got there first
            pass
    shutil.rmtree(tmp, ignore_errors=True)
    return template


def new_prefix(path):
    """Fills path with a fresh copy of the template prefix."""
    template = make_template()
    path = Path(path)
    path.mkdir(parents=True, exist_ok=True)
    # Hard links keep the copy fast (the prefix is 600 MB); the files Wine rewrites in place are
    # copied for real so no run changes the template.
    subprocess.run(["cp", "-al", f"{template}/.", str(path)], check=True)
    (path / "wineserver").unlink(missing_ok=True)
    for f in path.rglob("*"):
        if f.is_file() and f.suffix in (".reg", ".ini", ".dat"):
            data = f.read_bytes()
            f.unlink()
            f.write_bytes(data)


def _shell_env():
    lines = [f"export {name}={shlex.quote(os.environ.get(name) or value)}"
             for name, value in WINE_DEFAULTS.items() if name != "WINEARCH"]
    lines.append(f"export WINEARCH={WINE_DEFAULTS['WINEARCH']}")
    lines.append(f"export TESSVALE_WINE_TEMPLATE={shlex.quote(str(template_path()))}")
    return "\n".join(lines)


def _ensure_display():
    if display_usable():
        return ""
    proc, display = start_xvfb(detached=True)
    return f"export DISPLAY={display}\nTESSVALE_XVFB_PID={proc.pid}"


def main(args):
    command = args[0] if args else ""
    if command == "shell-env":
        print(_shell_env())
    elif command == "ensure-display":
        print(_ensure_display())
    elif command == "template":
        make_template()
    elif command == "new-prefix" and len(args) == 2:
        new_prefix(args[1])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
