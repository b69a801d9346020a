// The looks the tray monitor makes for a missing backup folder, on the real file system.
#include <windows.h>

#include <gtest/gtest.h>

#include "backup/medium/backup_drive_win.h"
#include "backup/temp_tree.h"

namespace tv {
namespace {

using namespace tv::testing;

// A drive letter no drive has; empty when every letter is taken.
std::string FreeDriveRoot() {
  DWORD drives = GetLogicalDrives();
  for (int letter = 'Q' - 'A'; letter < 26; ++letter)
    if (!(drives & (1u << letter))) return std::string(1, static_cast<char>('A' + letter)) + ":\\";
  return {};
}

TEST(BackupFolderPresent, OnlyThisBackupsFolderCountsAsBack) {
  TempTree tree;
  std::string mine = tree.Path("mine"), other = tree.Path("other"), gone = tree.Path("gone");
  MakeFolders(mine);
  MakeFolders(other);
  std::string id = ClaimBackupFolder(mine, {}).id;
  ASSERT_EQ(id.size(), 32u);
  ASSERT_FALSE(ClaimBackupFolder(other, {}).id.empty());
  WriteText(other + "\\kept.txt", "x");
  for (bool deep : {false, true}) {
    EXPECT_TRUE(BackupFolderPresent(mine, id, 0, deep)) << deep;
    EXPECT_FALSE(BackupFolderPresent(other, id, 0, deep)) << "another backup's, " << deep;
    EXPECT_FALSE(BackupFolderPresent(gone, id, 0, deep)) << deep;
  }
}

TEST(BackupDriveGone, TheDriveItselfNotJustTheFolder) {
  TempTree tree;
  std::string free = FreeDriveRoot();
  ASSERT_FALSE(free.empty());
  const struct {
    std::string path;
    bool gone;
  } cases[] = {
      {free + "Backup", true},  // the stick unplugged: its letter is not there
      {free, true},             // a drive root
      {"C:\\", true},           // a root is missing only when it is an empty mount folder
      {tree.Path("no such folder"), false},  // the folder gone, its drive there
      {"\\\\nas\\backup", false},            // a share is not a drive
      {"bk", false},                         // not a full path
  };
  for (const auto& c : cases) EXPECT_EQ(BackupDriveGone(c.path), c.gone) << c.path;
}

}  // namespace
}  // namespace tv
