#pragma once
// The one table of the backup-area rule, run through the pass and through the watcher's coverage:
// both must leave alone exactly the folders it names.
#include "fake_file_system.h"

namespace tv::testing {

struct BackupAreaCase {
  const char* path;
  const char* backUpPath;
  bool inArea;
};

// The tree the cases are read against: a backup folder with a mirror, sources beside it, a whole
// drive, and links into the backup from elsewhere.
inline void MakeBackupAreaTree(FakeFileSystem& fs) {
  for (const char* folder :
       {"B:\\bk", "B:\\bk\\C", "B:\\bk\\C\\Docs", "B:\\bk2", "B:\\x", "C:\\Docs",
        "C:\\Docs\\BackUp", "D:\\Docs", "D:\\D", "D:\\D\\Docs", "D:\\.Tessvale versions",
        "D:\\.Tessvale versions\\C", "\\\\srv\\share\\bk"})
    fs.AddFolder(folder);
  fs.AddLink("E:\\lnk", "B:\\bk");
  fs.AddLink("E:\\lnkC", "B:\\bk\\C");
  fs.AddLink("E:\\docs", "C:\\Docs");
}

inline constexpr BackupAreaCase kBackupAreaCases[] = {
    {"B:\\bk", "B:\\bk", true},
    {"B:\\bk\\C\\Docs", "b:\\BK", true},
    {"B:\\bk", "B:\\bk\\.", true},
    {"B:\\bk", "B:\\x\\..\\bk", true},
    {"B:/bk/C/Docs", "B:\\bk", true},
    {"B:\\bk\\.\\C", "B:/bk/", true},
    {"B:\\..\\..\\bk", "B:\\bk", true},  // ".." stops at the drive
    {"B:\\bk2", "B:\\bk", false},
    {"B:\\x\\..\\bk2", "B:\\bk", false},
    {"C:\\Docs", "C:\\Docs\\BackUp", false},
    {"C:\\Docs\\BackUp", "c:\\docs\\backup", true},
    // A whole drive as the backup folder: only its one-letter mirror folders.
    {"D:\\Docs", "D:\\", false},
    {"D:\\", "D:\\", false},
    {"D:\\D", "D:\\", true},
    {"D:\\D\\Docs", "d:\\", true},
    {"D:/D/Docs", "D:/", true},
    // The versions tree belongs to the backup too, even on a whole drive.
    {"D:\\.Tessvale versions\\C", "D:\\", true},
    {"d:\\.TESSVALE VERSIONS", "D:\\", true},
    {"\\\\srv\\share\\bk", "\\\\SRV\\share\\bk", true},
    {"\\\\srv\\share\\..\\bk", "\\\\srv\\share\\bk", true},  // the share stays
    // Links that lead into the backup, and one that leads elsewhere.
    {"E:\\lnk", "B:\\bk", true},
    {"E:\\lnkC", "B:\\bk", true},
    {"E:\\docs", "B:\\bk", false},
    // No usable backup folder: nothing is left out.
    {"B:\\bk", "", false},
};

}  // namespace tv::testing
