"""Backup end to end: folders added with /a: are mirrored by a Quick /b under
<backup>\\Z\\<path>; later passes copy only what changed and never delete."""

from tvlib import BACKUP_ID, OWN_FILES, PASS_MARKER, Session, main, mirror, write


def snapshot(folder):
    """{relative path: (inode, mtime in ns, content)} of every file below folder."""
    return {str(p.relative_to(folder)): (p.stat().st_ino, p.stat().st_mtime_ns, p.read_bytes())
            for p in sorted(folder.rglob("*")) if p.is_file()}


def test_quick_passes_mirror_then_copy_only_changes():
    with Session() as s:
        docs, docs_win = s.folder("Docs&Notes")
        work, work_win = s.folder("Work")
        backup, backup_win = s.folder("BackUp")
        write(docs / "a.txt", "alpha", 1_600_000_000)
        write(docs / "Sub" / "Отчёт 日本.txt", "unicode", 1_600_000_000)
        write(docs / "Sub" / "gone.txt", "soon deleted", 1_600_000_000)
        write(docs / ".hidden", "dot files are hidden under Wine, and backed up", 1_600_000_000)
        write(work / "w.txt", "work", 1_600_000_000)
        (docs / "Sub" / "loop").symlink_to("..")  # a link is not followed: no endless walk
        s.set_settings(backup_path=backup_win)
        assert s.run("/a:" + docs_win) == 0
        assert s.run("/a:" + work_win) == 0

        assert s.run("/b") == 0
        first = snapshot(mirror(backup, docs))
        assert {k: v[2] for k, v in first.items()} == {
            "a.txt": b"alpha", "Sub/Отчёт 日本.txt": b"unicode", "Sub/gone.txt": b"soon deleted",
            ".hidden": b"dot files are hidden under Wine, and backed up"}
        assert all(v[1] == 1_600_000_000 * 10**9 for v in first.values())  # source times kept
        assert (mirror(backup, work) / "w.txt").read_text() == "work"

        assert s.run("/b") == 0
        assert snapshot(mirror(backup, docs)) == first  # nothing copied: same files, same times

        write(docs / "a.txt", "alpha 2", 1_600_000_100)
        (docs / "Sub" / "gone.txt").unlink()
        assert s.run("/b") == 0
        third = snapshot(mirror(backup, docs))
        assert third["a.txt"][2] == b"alpha 2"
        assert third["Sub/gone.txt"] == first["Sub/gone.txt"]  # deleted from the source, kept
        assert third["Sub/Отчёт 日本.txt"] == first["Sub/Отчёт 日本.txt"]
        assert not [p for p in backup.rglob("*.tmp") if p.name not in OWN_FILES]
        # The replaced copy is kept as an older version, by default, with its time.
        kept = mirror(backup / ".Tessvale versions", docs) / "a (2020-09-13 122640 UTC).txt"
        assert kept.read_text() == "alpha"
        assert kept.stat().st_mtime_ns == 1_600_000_000 * 10**9
        # A source set back in time is copied too, the newer copy kept.
        write(docs / "a.txt", "alpha 0", 1_500_000_000)
        assert s.run("/b") == 0
        assert (mirror(backup, docs) / "a.txt").read_text() == "alpha 0"
        assert (kept.parent / "a (2020-09-13 122820 UTC).txt").read_text() == "alpha 2"


def test_missing_backup_folder_stores_nothing():
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        write(docs / "a.txt", "alpha", 1_600_000_000)
        s.set_settings(backup_path=str(s.folder("x")[1]) + "\\missing", folders=[docs_win])
        assert s.run("/b") == 2  # nothing was backed up: the exit code says so
        assert not (s.root / "x" / "missing").exists()


def test_odd_spellings_of_a_backup_folder_inside_the_listed_folder():
    """The backup folder inside a listed folder, spelled with a trailing "\\.", "\\x\\..",
    forward slashes or through a link, is never copied into itself."""
    with Session() as s:
        docs, docs_win = s.folder("Docs")
        backup, backup_win = s.folder("Docs/BackUp")
        write(docs / "a.txt", "alpha", 1_600_000_000)
        (docs / "to-backup").symlink_to(backup)
        spellings = [backup_win + "\\.", docs_win + "\\x\\..\\BackUp",
                     backup_win.replace("\\", "/"), docs_win + "\\to-backup"]
        for spelling in spellings:
            s.set_settings(backup_path=spelling, folders=[docs_win])
            for _ in range(2):
                s.run("/b")
            mirror_docs = mirror(backup, docs)
            assert (mirror_docs / "a.txt").read_text() == "alpha", spelling
            assert sorted(p.name for p in mirror_docs.iterdir()) == ["a.txt"], spelling
            assert sorted(p.name for p in backup.iterdir()) == ["Z", BACKUP_ID, PASS_MARKER], spelling


if __name__ == "__main__":
    main([test_quick_passes_mirror_then_copy_only_changes, test_missing_backup_folder_stores_nothing,
          test_odd_spellings_of_a_backup_folder_inside_the_listed_folder])
