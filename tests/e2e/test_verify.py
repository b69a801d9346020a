"""Verify end to end: /verify reads every copy and older version back against what it held when
it was made, repairs a damaged copy from its unchanged source, tells what it cannot repair, and
/verify:full backs up a source changed under an unchanged date and size."""
import os

from tvlib import Session, damage, main, mirror, write


def log_text(s):
    logs = list(s.prefix.glob("drive_c/users/*/AppData/Local/Marrowick/Tessvale/Tessvale.log"))
    return logs[0].read_text(encoding="utf-8") if logs else ""


def backed_up(s):
    docs, docs_win = s.folder("Docs")
    backup, backup_win = s.folder("BackUp")
    write(docs / "a.txt", b"alpha alpha", 1_600_000_000)
    # Several blocks, and large enough to be read on a thread of its own while it is hashed.
    write(docs / "Sub" / "b.bin", bytes(range(256)) * 8000, 1_600_000_000)
    s.set_settings(backup_path=backup_win, folders=[docs_win])
    assert s.run("/b") == 0
    return docs, mirror(backup, docs), backup


def test_a_flipped_byte_is_found_and_repaired():
    with Session() as s:
        docs, copies, _ = backed_up(s)
        assert s.run("/verify") == 0
        damage(copies / "Sub" / "b.bin", at=1_500_000)
        assert s.run("/verify") == 1
        assert (copies / "Sub" / "b.bin").read_bytes() == (docs / "Sub" / "b.bin").read_bytes()
        assert "Repaired (damaged in the backup, copied again from its source): " in log_text(s)
        assert s.run("/verify") == 0  # repaired for good


def test_a_truncated_copy_with_its_time_set_back_is_found():
    with Session() as s:
        docs, copies, _ = backed_up(s)
        copy = copies / "a.txt"
        copy.write_bytes(b"alp")
        os.utime(copy, (1_600_000_000, 1_600_000_000))
        assert s.run("/verify") == 1
        assert copy.read_bytes() == b"alpha alpha"


def test_a_damaged_version_is_told_and_kept():
    with Session() as s:
        docs, copies, backup = backed_up(s)
        write(docs / "a.txt", b"alpha two!!", 1_600_000_100)
        assert s.run("/b") == 0
        versions = list((backup / ".Tessvale versions").rglob("a (*).txt"))
        assert len(versions) == 1
        assert s.run("/verify") == 0
        damage(versions[0])
        assert s.run("/verify") == 1
        assert "Damaged, cannot be repaired: " in log_text(s)
        assert versions[0].exists() and versions[0].read_bytes() != b"alpha alpha"


def test_a_damaged_copy_whose_source_changed_is_told_and_kept():
    with Session() as s:
        docs, copies, _ = backed_up(s)
        damage(copies / "a.txt")
        damaged = (copies / "a.txt").read_bytes()
        write(docs / "a.txt", b"newer text", 1_600_000_500)
        assert s.run("/verify") == 1
        assert (copies / "a.txt").read_bytes() == damaged
        assert "Damaged, cannot be repaired: " in log_text(s)


def test_a_source_changed_under_its_stamp_is_found_by_a_full_verify():
    with Session() as s:
        docs, copies, backup = backed_up(s)
        source = docs / "a.txt"
        stat = source.stat()
        source.write_bytes(b"ALPHA alpha")  # same size
        os.utime(source, ns=(stat.st_atime_ns, stat.st_mtime_ns))  # touch -r: the time restored
        assert s.run("/b") == 0
        assert (copies / "a.txt").read_bytes() == b"alpha alpha"  # a pass cannot see it
        assert s.run("/verify") == 0
        assert s.run("/verify:full") == 1
        assert (copies / "a.txt").read_bytes() == b"ALPHA alpha"
        versions = list((backup / ".Tessvale versions").rglob("a (*).txt"))
        assert [v.read_bytes() for v in versions] == [b"alpha alpha"]
        assert s.run("/verify:full") == 0


def test_a_missing_backup_folder_is_exit_code_two():
    with Session() as s:
        _, _, backup = backed_up(s)
        backup.rename(backup.with_name("elsewhere"))
        assert s.run("/verify") == 2


if __name__ == "__main__":
    main([test_a_flipped_byte_is_found_and_repaired,
          test_a_truncated_copy_with_its_time_set_back_is_found,
          test_a_damaged_version_is_told_and_kept,
          test_a_damaged_copy_whose_source_changed_is_told_and_kept,
          test_a_source_changed_under_its_stamp_is_found_by_a_full_verify,
          test_a_missing_backup_folder_is_exit_code_two])
