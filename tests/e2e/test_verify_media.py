"""Verify on a FAT32 stick and on the Samba share (through rclone, reached as \\\\nas\\backup),
mounted as test_media.py mounts them: an undamaged backup is all good, also with its copy record
lost (each copy then checked against its source's time as finely as the medium keeps it); a byte
flipped in a copy with its size and time kept is found and repaired from its source; a damaged
older version is told and kept. A stick whose driver reads every time back hours off (another
time zone) is checked against its sources all the same.

Skipped, with the reason, where FUSE or the drivers are missing. Its share has a network of its
own (media.py), so it runs beside the other media tests."""
import contextlib
import os
import sys

from media import Media, fuse_missing
from test_media import last_pass, mount
from test_report import log_lines
from tvlib import Session, main, mirror, write

BIG = bytes(range(256)) * 4000  # several of the verification's blocks
RECORDS = "AppData/Local/Marrowick/Tessvale/Copy records"


def damage(path, at):
    """One byte flipped, size and time kept: bit rot, as the medium shows it to its reader."""
    stat = path.stat()
    data = bytearray(path.read_bytes())
    data[at] ^= 0x20
    with open(path, "r+b") as f:
        f.seek(at)
        f.write(data[at:at + 1])
    os.utime(path, ns=(stat.st_atime_ns, stat.st_mtime_ns))
    after = path.stat()
    assert (after.st_size, after.st_mtime_ns) == (stat.st_size, stat.st_mtime_ns), path


@contextlib.contextmanager
def driver_time_zone(zone):
    """Media mounted meanwhile have their drivers started in zone."""
    saved = os.environ.get("TZ")
    os.environ["TZ"] = zone
    try:
        yield
    finally:
        if saved is None:
            del os.environ["TZ"]
        else:
            os.environ["TZ"] = saved


def verification(s):
    """The last verification's lines."""
    lines = log_lines(s)
    start = max(i for i, line in enumerate(lines) if line.startswith("Verification started "))
    return lines[start:]


def versions(backup):
    return [os.path.join(d, n) for d, _, names in os.walk(backup / ".Tessvale versions")
            for n in names if n.startswith("a (")]


def test_verify_finds_and_repairs_on_a_stick_and_on_the_share():
    with Session() as s, Media(s.root / "media", s.prefix) as media:
        docs, docs_win = s.folder("Docs")
        s.set_settings(folders=[docs_win])
        for kind in ("fat32", "share"):
            # Odd seconds, which FAT keeps only to the even second below.
            write(docs / "a.txt", "alpha alpha", 1_600_000_001)
            (docs / "Sub").mkdir(exist_ok=True)
            (docs / "Sub" / "b.bin").write_bytes(BIG)
            os.utime(docs / "Sub" / "b.bin", (1_600_000_003, 1_600_000_003))
            backup, backup_win, _ = mount(media, kind)
            s.set_settings(backup_path=backup_win)
            copies = mirror(backup, docs)
            print(f"{kind}: {backup_win}", flush=True)
            assert s.run("/b") == 0, (kind, last_pass(s))
            write(docs / "a.txt", "alpha two!!", 1_600_000_101)
            assert s.run("/b") == 0, (kind, last_pass(s))
            kept = versions(backup)
            assert len(kept) == 1, (kind, kept)
            assert s.run("/verify") == 0, (kind, verification(s))
            assert s.run("/verify:full") == 0, (kind, verification(s))
            # With the copy record lost, each copy is checked against its source, whose time the
            # medium keeps only as finely as it can, and its content recorded again.
            for record in s.prefix.glob(f"drive_c/users/*/{RECORDS}/*.dat"):
                record.unlink()
            assert s.run("/verify") == 0, (kind, verification(s))
            summary = verification(s)[0]
            assert "2 recorded for the first time, all good." in summary, (kind, summary)

            # Both at once: each /verify that finds damage shows its balloon for its full time.
            damage(copies / "Sub" / "b.bin", at=700_000)
            damage(backup / os.path.relpath(kept[0], backup), at=6)
            assert s.run("/verify") == 1, (kind, verification(s))
            assert (copies / "Sub" / "b.bin").read_bytes() == BIG, kind
            lines = verification(s)
            repaired = [line for line in lines if line.startswith(
                "Repaired (damaged in the backup, copied again from its source): ")]
            assert len(repaired) == 1 and repaired[0].endswith("\\Sub\\b.bin"), (kind, lines)
            told = [line for line in lines if line.startswith("Damaged, cannot be repaired: ")]
            assert len(told) == 1 and told[0].endswith(os.path.basename(kept[0])), (kind, lines)
            assert open(kept[0], "rb").read() == b"alpha Alpha", kind  # kept as it is
            # The repaired copy's new content is recorded: with the damaged version taken away by
            # hand, all is good.
            os.remove(kept[0])
            assert s.run("/verify") == 0, (kind, verification(s))


def test_a_stick_whose_driver_reads_times_hours_off_is_checked_against_its_sources():
    """A FAT driver in another time zone reads every time back three hours off: with the copy
    record lost, the copies are still matched with their sources and their contents recorded."""
    with Session() as s, Media(s.root / "media", s.prefix) as media:
        docs, docs_win = s.folder("Docs")
        write(docs / "a.txt", "alpha alpha", 1_600_000_001)
        write(docs / "Sub" / "c.txt", "gamma", 1_600_000_004)
        with driver_time_zone("UTC-3"):  # the driver's own, not Wine's
            backup, backup_win, _ = mount(media, "fat32")
        s.set_settings(backup_path=backup_win, folders=[docs_win])
        assert s.run("/b") == 0, last_pass(s)
        copy = mirror(backup, docs) / "a.txt"
        assert abs(copy.stat().st_mtime - 1_600_000_000) >= 3600, copy.stat().st_mtime
        for record in s.prefix.glob(f"drive_c/users/*/{RECORDS}/*.dat"):
            record.unlink()
        assert s.run("/verify") == 0, verification(s)
        summary = verification(s)[0]
        assert "2 recorded for the first time, all good." in summary, summary


if __name__ == "__main__":
    reason = fuse_missing(["fat32", "share"])
    if reason:
        print(f"SKIPPED: {reason}", flush=True)
        sys.exit(77)
    main([test_verify_finds_and_repairs_on_a_stick_and_on_the_share,
          test_a_stick_whose_driver_reads_times_hours_off_is_checked_against_its_sources])
