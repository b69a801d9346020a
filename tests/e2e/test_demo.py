"""The README's first command, `bash scripts/run.sh --demo`, runs scripts/demo.py: it is run here
once, headless as on a fresh machine, so that it cannot break unseen. It must end with 0, tell
the user's files it copied and the older version it kept, and nothing of the program's own."""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

from tvlib import SOURCE, main


def test_demo_backs_up_the_sample_and_tells_only_what_was_copied():
    with tempfile.TemporaryDirectory(prefix="tvdemo-") as folder:
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}  # headless: its own Xvfb
        env["TESSVALE_DEMO"] = str(Path(folder) / "demo")
        done = subprocess.run([sys.executable, str(SOURCE / "scripts" / "demo.py")], env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              errors="replace", timeout=280)
        out = done.stdout
        print(out)
        assert done.returncode == 0, (done.returncode, done.stderr[-2000:])
        assert "backed up the list (Quick mode) copied 4 file(s)" in out, out
        assert "a second pass copied 1 file(s):" in out, out
        second = out[out.index("a second pass copied"):]
        assert "Notes.txt" in second.splitlines()[1], second
        assert "kept the copy it replaced as an older version: .Tessvale versions" in second, second
        copied = [l for l in out.splitlines() if l.startswith("   ") and "bytes)" in l]
        assert copied and not any("~tv" in l for l in copied), copied
        shots = list((Path(folder) / "demo" / "screenshots").glob("*.png"))
        assert shots, "no pictures of the windows without a display"


if __name__ == "__main__":
    main([test_demo_backs_up_the_sample_and_tells_only_what_was_copied])
