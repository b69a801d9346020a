"""Backup drives as people have them, end to end, through real file system drivers: a FAT32 and
an exFAT stick, an NTFS disk and a Samba share reached as \\\\nas\\backup, both as a Windows
PC reaches it (renames work) and as a NAS that renames nothing. On each, a first
pass copies every file equal and with its time (as finely as the medium keeps times), a second
copies nothing, a same-size edit is copied, and no temporary copy is left. A share that goes
away in the middle of a pass ends that pass soon, told, and the next pass completes.

Skipped, with the reason, where FUSE or the drivers are missing (scripts/install-deps.sh
installs them; CI has /dev/fuse). Each share is served in a network namespace of its own, so
ctest runs these tests side by side, in several entries (CMakeLists.txt)."""
import re
import subprocess
import sys
import time

from media import Media, fuse_missing
from test_report import log_lines
from tvlib import EXE, OWN_FILES, Session, main, mirror, write

SECOND = 10**9  # st_mtime_ns per second

# medium, how finely it keeps times (ns)
MEDIA = [
    ("fat32", 2 * SECOND),
    ("exfat", SECOND),
    ("ntfs", 100),
    ("share", SECOND),
    ("share-no-renames", SECOND),
]

# A small tree: odd seconds and sub-second times, which coarse media cannot keep exactly.
TREE = {
    "a.txt": ("alpha", 1_600_000_001.123456789),
    "Sub/b.txt": ("beta beta", 1_600_000_003.5),
    "Sub/Deep/report 2.txt": ("two", 1_600_000_010.0),
    "Sub/Deep/empty.txt": ("", 1_600_000_011.25),
}


def files(folder):
    return {str(p.relative_to(folder)): p for p in sorted(folder.rglob("*")) if p.is_file()}


def last_pass(s):
    """The last pass's line and the lines after it (a pass cut short says it stopped)."""
    lines = log_lines(s)
    start = max(i for i, line in enumerate(lines)
                if line.startswith(("Backup started ", "Backup stopped after ")))
    return lines[start:]


def copied(s):
    return int(re.search(r"(\d+) files? copied", last_pass(s)[0]).group(1))


def leftovers(folder):
    return [p.name for p in folder.rglob("~tv*.tmp") if p.name not in OWN_FILES]


def assert_mirrored(source, copy, precision):
    src, dst = files(source), files(copy)
    missing, extra = sorted(set(src) - set(dst)), sorted(set(dst) - set(src))
    assert not missing and not extra, (missing[:5], extra[:5])
    for name, path in src.items():
        assert dst[name].read_bytes() == path.read_bytes(), name
        wanted, kept = path.stat().st_mtime_ns, dst[name].stat().st_mtime_ns
        assert abs(wanted - kept) < precision, (name, wanted, kept, precision)


def assert_mirrored_once_settled(source, copy, precision, timeout=30):
    """assert_mirrored, once the medium has settled: rclone sends a copy to the server some
    seconds after its close, and while it does, a busy machine may see the copy with the time of
    the sending through the mount, until rclone sets the copy's own time on the server."""
    end = time.time() + timeout
    while True:
        try:
            return assert_mirrored(source, copy, precision)
        except AssertionError:
            if time.time() > end:
                raise
            time.sleep(0.5)


def mount(media, kind):
    """(linux folder of the backup folder, its Windows path, the share or None)."""
    if kind.startswith("share"):
        folder, unc, share = media.share() if kind == "share" else media.share_no_renames()
        (folder / "bk").mkdir()
        return folder / "bk", unc + "\\bk", share
    folder, drive = getattr(media, kind)()
    (folder / "Backup").mkdir()
    return folder / "Backup", drive + "\\Backup", None


def pass_under_way(s, docs, written):
    """Six hundred files to back up, and a Quick pass started that has written 20 of them into
    the folder written (as the medium's own side sees it)."""
    for i in range(600):
        write(docs / f"d{i // 50:02}" / f"f{i:03}.txt", "x" * 2000, 1_600_000_000 + i)
    proc = subprocess.Popen(["wine", str(EXE), "/b"], env=s.env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    end = time.time() + 120
    while len(files(written)) < 20 and proc.poll() is None and time.time() < end:
        time.sleep(0.05)
    assert proc.poll() is None, "the pass ended before the medium could be taken away"
    return proc


def pass_end_code(proc, medium):
    try:
        return proc.wait(timeout=30)  # the bound the program promises, not a speed measure
    except subprocess.TimeoutExpired:
        proc.kill()
        raise AssertionError(f"the pass went on trying the {medium} for more than 30 s")


def test_each_medium_mirrors_keeps_times_and_leaves_no_temporary_copy():
    with Session() as s, Media(s.root / "media", s.prefix) as media:
        docs, docs_win = s.folder("Docs")
        for name, (text, mtime) in TREE.items():
            write(docs / name, text, mtime)
        s.set_settings(folders=[docs_win])
        for kind, precision in MEDIA:
            backup, backup_win, _ = mount(media, kind)
            s.set_settings(backup_path=backup_win)
            copy = mirror(backup, docs)
            print(f"{kind}: {backup_win}", flush=True)

            assert s.run("/b") == 0, (kind, last_pass(s))
            assert copied(s) == len(TREE), (kind, last_pass(s))
            assert_mirrored_once_settled(docs, copy, precision)

            # The second pass looks at the copies once more; the third trusts the record of what
            # they were made from, and the edit below must still be seen.
            for _ in range(2):
                assert s.run("/b") == 0, (kind, last_pass(s))
                assert copied(s) == 0, (kind, last_pass(s))

            # Saved again with the same size, a few seconds later: still a new version.
            write(docs / "a.txt", "ALPHA", TREE["a.txt"][1] + 5)
            assert s.run("/b") == 0, (kind, last_pass(s))
            assert copied(s) == 1, (kind, last_pass(s))
            assert (copy / "a.txt").read_text() == "ALPHA", kind
            assert_mirrored_once_settled(docs, copy, precision)
            assert leftovers(backup) == [], (kind, leftovers(backup))
            write(docs / "a.txt", *TREE["a.txt"])


def test_a_name_a_medium_cannot_hold_is_told_with_that_reason():
    """Names a Linux-side source allows: each is copied where the medium takes it, and told as a
    name the backup drive cannot hold where it does not, never as a general failure nor with a
    Windows error that says something else ("Invalid name", "File not found", "Access denied")."""
    names = ["Отчёт 日本.txt", "trailing dot.", "trailing space ", "a*b.txt", "q?.txt", 'say".txt',
             "lt<.txt", "gt>.txt", "pipe|.txt", "a:b"]
    with Session() as s, Media(s.root / "media", s.prefix) as media:
        docs, docs_win = s.folder("Docs")
        for name in names:
            write(docs / name, "x", 1_600_000_000)
        # A folder: told by its own name once, never as "Could not make the folder".
        write(docs / "Папка" / "inside.txt", "x", 1_600_000_000)
        s.set_settings(folders=[docs_win])
        for kind in ("fat32", "share"):
            backup, backup_win, _ = mount(media, kind)
            s.set_settings(backup_path=backup_win)
            s.run("/b")
            lines = last_pass(s)
            held = set(files(mirror(backup, docs)))
            told = {m.group(1).rsplit("\\", 1)[1] for m in
                    (re.match(r"Not copied, the backup drive's file system cannot hold this name: "
                              r"(.*?)( \(error .*\))?$", line) for line in lines[1:]) if m}
            print(kind, "held", sorted(held), "told", sorted(told), flush=True)
            assert not [l for l in lines[1:] if l.startswith("Could not")], (kind, lines)
            assert not [l for l in lines[1:] if "(error " in l], (kind, lines)
            # Wine may show a Linux-side name in its short form (TIXEP6~1): counted, not matched.
            folder_told = "Папка" in told
            assert ("Папка/inside.txt" in held) != folder_told, (kind, lines)
            assert len(held) + len(told) == len(names) + 1, (kind, lines)
            assert leftovers(backup) == [], kind


def test_a_file_over_4_gb_on_fat32_is_told_and_the_pass_goes_on():
    with Session() as s, Media(s.root / "media", s.prefix) as media:
        docs, docs_win = s.folder("Docs")
        write(docs / "small.txt", "small", 1_600_000_000)
        with open(docs / "huge.bin", "wb") as f:  # sparse: takes no room here
            f.truncate((4 << 30) + 1)
        backup, backup_win, _ = mount(media, "fat32")
        s.set_settings(backup_path=backup_win, folders=[docs_win])
        assert s.run("/b") == 1
        assert (mirror(backup, docs) / "small.txt").read_text() == "small"
        assert not (mirror(backup, docs) / "huge.bin").exists()
        lines = last_pass(s)
        assert any("too large for the backup drive's file system (FAT32 holds files up to 4 GB)"
                   in line and line.endswith(docs_win + "\\huge.bin") for line in lines), lines
        assert leftovers(backup) == []


def test_a_share_gone_in_the_middle_of_a_pass_ends_it_and_the_next_pass_completes():
    with Session() as s, Media(s.root / "media", s.prefix) as media:
        docs, docs_win = s.folder("Docs")
        # Through smbnetfs, which tells at once that the server went; rclone would keep the
        # copies in its cache and send them when it comes back.
        backup, backup_win, share = mount(media, "share-no-renames")
        s.set_settings(backup_path=backup_win, folders=[docs_win])
        proc = pass_under_way(s, docs, share.folder / "bk")  # the server's side of the backup
        share.stop()
        told, ended = wait_pass_given_up(s, proc)
        print(f"told unreachable {told} s and the process ended {ended:.1f} s after the share"
              f" stopped", flush=True)
        assert proc.returncode == 2
        assert told is not None and told < 45, told
        # Copies written in place on a share that renames no file are not atomic: one cut off
        # there leaves a note, and is whole again after the next pass.
        share.start()
        wait_reachable(backup)
        assert s.run("/b", timeout=300) == 0, last_pass(s)
        assert_mirrored(docs, mirror(backup, docs), SECOND)
        assert leftovers(share.folder) == []


def test_a_share_that_stops_answering_ends_the_pass_within_the_bound():
    """A NAS hung, not switched off: its calls neither return nor fail for minutes. The pass
    gives the backup folder up as unreachable once a call has waited 30 s, the process ends, and
    once the server answers again the next pass completes."""
    with Session() as s, Media(s.root / "media", s.prefix) as media:
        docs, docs_win = s.folder("Docs")
        # Through smbnetfs, whose calls wait on a hung server for minutes (see wine-notes).
        backup, backup_win, share = mount(media, "share-no-renames")
        s.set_settings(backup_path=backup_win, folders=[docs_win])
        proc = pass_under_way(s, docs, share.folder / "bk")
        share.freeze()
        try:
            told, ended = wait_pass_given_up(s, proc)
        finally:
            share.thaw()
        lines = last_pass(s)
        print(f"told unreachable {told} s and the process ended {ended:.1f} s after the share"
              f" hung; {lines[:4]}", flush=True)
        assert proc.returncode == 2
        # A call that never returns is given up 30 s after it started, a copy's calls each on its
        # own (a whole copy may take longer); the first call to hang may start some seconds after
        # the freeze, and smbnetfs also fails calls itself after about 20 s. Before the bound:
        # 162 s. Seen alone: 20 to 40 s.
        assert told is not None and told < 60, told
        wait_reachable(backup)
        assert s.run("/b", timeout=300) == 0, last_pass(s)
        assert_mirrored(docs, mirror(backup, docs), SECOND)
        assert leftovers(share.folder) == []


def wait_pass_given_up(s, proc):
    """Seconds until the log tells the backup folder unreachable (None if never) and until the
    process ended. The bound is on the telling; then Wine ends the process, whose handles on the
    share the wineserver closes only as the share's driver gives them up. Not speeds."""
    start = time.time()
    told = None
    while proc.poll() is None and time.time() < start + 120:
        if told is None and told_so_far(s):
            told = time.time() - start
        time.sleep(0.2)
    if proc.poll() is None:
        proc.kill()
        raise AssertionError("the process went on waiting on the share for 120 s")
    if told is None and told_so_far(s):
        told = time.time() - start
    return told, time.time() - start


def wait_reachable(backup):
    """Until the share's driver reaches the server again (it tells I/O errors meanwhile)."""
    def there():
        try:
            return backup.is_dir()
        except OSError:
            return False
    end = time.time() + 60
    while not there() and time.time() < end:
        time.sleep(0.5)


def unreachable_told(lines):
    return any(line.startswith("Backup folder unreachable") for line in lines)


def told_so_far(s):
    """Whether the log tells the backup folder unreachable yet (it may be in mid-write)."""
    try:
        return unreachable_told(log_lines(s))
    except (AssertionError, OSError, UnicodeDecodeError):
        return False


def test_passes_killed_onto_a_share_that_renames_nothing_leave_every_copy_whole_in_the_end():
    """Onto a share that renames no file, copies are written over their targets in place. A
    process killed in the middle of that leaves part of a copy under its name, newer than its
    source: the note beside it must make a later pass copy it again, with no versions kept."""
    with Session() as s, Media(s.root / "media", s.prefix) as media:
        docs, docs_win = s.folder("Docs")
        backup, backup_win, share = mount(media, "share-no-renames")
        s.set_settings(backup_path=backup_win, folders=[docs_win])
        s.reg_set(r"HKCU\Software\Marrowick\Tessvale\StartUp", "KeepVersions", "0")
        names = [f"d{i // 20:02}/f{i:03}.bin" for i in range(120)]
        for n, name in enumerate(names):
            write(docs / name, "0" * 300_000, 1_600_000_000 + n)
        assert s.run("/b", timeout=300) == 0, last_pass(s)
        killed = 0
        for round in range(1, 4):
            # Every file saved again: each copy is written over in place.
            for n, name in enumerate(names):
                write(docs / name, str(round) * 300_000, 1_600_000_000 + 1000 * round + n)
            proc = subprocess.Popen(["wine", str(EXE), "/b"], env=s.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.5 + round)
            if proc.poll() is None:
                proc.kill()
                killed += 1
            proc.wait()
            time.sleep(1)  # the server closes what the killed process held
        print(f"{killed} passes killed", flush=True)
        assert s.run("/b", timeout=300) == 0, last_pass(s)
        assert_mirrored(docs, mirror(backup, docs), SECOND)
        assert leftovers(share.folder) == [], leftovers(share.folder)


def test_a_copy_cut_short_whose_source_is_deleted_is_never_kept_as_the_backup_copy():
    """Killed while a big copy is written in place onto a NAS that renames nothing, then the
    source deleted: the part written must not stay as the file's backup copy (a restore would
    hand it back as whole). Its last good version takes its place, and the pass says so."""
    with Session() as s, Media(s.root / "media", s.prefix) as media:
        docs, docs_win = s.folder("Docs")
        backup, backup_win, share = mount(media, "share-no-renames")
        s.set_settings(backup_path=backup_win, folders=[docs_win])
        big = docs / "big.bin"
        write(big, "1" * 60_000_000, 1_600_000_000)
        assert s.run("/b", timeout=300) == 0, last_pass(s)
        copy = mirror(backup, docs) / "big.bin"
        write(big, "2" * 60_000_000, 1_600_000_100)
        proc = subprocess.Popen(["wine", str(EXE), "/b"], env=s.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        end = time.time() + 120

        def writing_in_place():
            for note in mirror(backup, docs).glob("~tv*.tmp"):
                try:
                    if note.read_bytes().startswith(b"Tessvale: a copy is written in place"):
                        return True
                except OSError:
                    pass
            return False
        while not writing_in_place() and proc.poll() is None and time.time() < end:
            time.sleep(0.02)
        assert proc.poll() is None, "the pass ended before its write in place could be cut short"
        time.sleep(0.3)  # part of the new copy is over the old one
        proc.kill()
        proc.wait()
        time.sleep(1)  # the server closes what the killed process held
        big.unlink()
        assert s.run("/b", timeout=300) == 1, last_pass(s)
        lines = last_pass(s)
        told = [l for l in lines if l.startswith("Its copy was cut short and its source is gone")]
        assert told and told[0].endswith(docs_win + "\\big.bin"), lines
        assert "the last good version is the backup copy again" in told[0], lines
        assert copy.read_bytes() == b"1" * 60_000_000  # whole, as it was
        assert leftovers(share.folder) == [], leftovers(share.folder)
        # Told once: the next pass has nothing more to say.
        assert s.run("/b", timeout=300) == 0, last_pass(s)


def test_a_stick_pulled_out_in_the_middle_of_a_pass_is_told_and_not_written_around():
    with Session() as s, Media(s.root / "media", s.prefix) as media:
        docs, docs_win = s.folder("Docs")
        backup, backup_win, _ = mount(media, "fat32")
        s.set_settings(backup_path=backup_win, folders=[docs_win])
        proc = pass_under_way(s, docs, backup)
        subprocess.run(["fusermount", "-u", "-z", str(backup.parent)], check=True)
        code = pass_end_code(proc, "stick")
        assert code == 2
        assert any(line.startswith("Backup folder unreachable") for line in last_pass(s))
        assert not any(backup.parent.iterdir())  # nothing written into the empty mount point


if __name__ == "__main__":
    reason = fuse_missing()
    if reason:
        print(f"SKIPPED: {reason}", flush=True)
        sys.exit(77)
    main([test_each_medium_mirrors_keeps_times_and_leaves_no_temporary_copy,
          test_a_name_a_medium_cannot_hold_is_told_with_that_reason,
          test_a_file_over_4_gb_on_fat32_is_told_and_the_pass_goes_on,
          test_a_share_gone_in_the_middle_of_a_pass_ends_it_and_the_next_pass_completes,
          test_a_share_that_stops_answering_ends_the_pass_within_the_bound,
          test_passes_killed_onto_a_share_that_renames_nothing_leave_every_copy_whole_in_the_end,
          test_a_copy_cut_short_whose_source_is_deleted_is_never_kept_as_the_backup_copy,
          test_a_stick_pulled_out_in_the_middle_of_a_pass_is_told_and_not_written_around])
