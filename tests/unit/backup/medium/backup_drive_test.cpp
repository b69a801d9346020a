/*
 * Tests DecideBackupFolder, which takes drive and folder probes, a stored path and a stored id,
 * and returns a verdict with the path and id to use. FakeDrives answers every probe from maps
 * filled by the cases. It counts each folder look and reports out of time once the allowed number
 * of looks is used. Further tests cover writing and reading the identity text and the messages
 * shown to the user.
 */
#include "backup/medium/backup_drive.h"

#include <gtest/gtest.h>
#include <map>

#include "common/text.h"
#include "paths/paths.h"

namespace tv {
namespace {

// Two 32-character lowercase hex ids: this backup's own, and another backup's.
const std::string kOurs = "0123456789abcdef0123456789abcdef";
const std::string kOther = "fedcba9876543210fedcba9876543210";

// Folders by path, the drives present and what lies directly in their roots.
class FakeDrives : public BackupDriveProbes {
 public:
  // Every folder added is marked as existing, and it is keyed by its folded, normalized path so
  // that a lookup in another case or spelling still finds it.
  FakeDrives& Folder(const std::string& path, FolderLook look) {
    look.exists = true;
    folders_[FoldCase(NormalPath(path))] = look;
    return *this;
  }
  // Adds a root for DriveRoots together with the folders directly inside it that Subfolders
  // returns; a root added with no list has none.
  FakeDrives& Drive(const std::string& root, std::vector<std::string> subfolders = {}) {
    roots_.push_back(root);
    subfolders_[root] = std::move(subfolders);
    return *this;
  }
  // Caps the number of Look calls; OutOfTime becomes true once that many looks have been made, and
  // the default allows 1000.
  FakeDrives& LooksAllowed(int looks) {
    budget_ = looks;
    return *this;
  }

  // Each call counts toward the budget, found or not. A path that was never added gets a
  // default-constructed FolderLook.
  FolderLook Look(const std::string& path) override {
    ++looks_;
    auto found = folders_.find(FoldCase(NormalPath(path)));
    return found == folders_.end() ? FolderLook{} : found->second;
  }
  std::vector<std::string> DriveRoots() override { return roots_; }
  std::vector<std::string> Subfolders(const std::string& root) override {
    // An unknown root gets an empty entry through operator[] and so returns no subfolders.
    return subfolders_[root];
  }
  bool OutOfTime() override { return looks_ >= budget_; }

 private:
  std::map<std::string, FolderLook> folders_;
  std::vector<std::string> roots_;
  std::map<std::string, std::vector<std::string>> subfolders_;
  int looks_ = 0;
  int budget_ = 1000;
};

// Four kinds of folder for the cases: one holding an id file with the given id, an empty one, one
// holding a backup without an id, and one holding unrelated files.
FolderLook WithId(const std::string& id) { return {true, id, false, true}; }
FolderLook Empty() { return {true, std::nullopt, true, false}; }
FolderLook WithBackup() { return {true, std::nullopt, false, true}; }
FolderLook OtherFiles() { return {true, std::nullopt, false, false}; }

using V = BackupFolderVerdict;

// One case: its label, the stored path, the stored id (empty when none is stored yet), the setup
// of the fake drives, and the expected verdict with its path and id.
struct Case {
  const char* what;
  std::string storedPath;
  std::string storedId;
  std::function<void(FakeDrives&)> drives;
  BackupFolderDecision expected;
};

class DecideBackupFolderTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecideBackupFolderTest, Decides) {
  const Case& c = GetParam();
  FakeDrives drives;
  c.drives(drives);
  EXPECT_EQ(DecideBackupFolder(drives, c.storedPath, c.storedId), c.expected) << c.what;
}

// The cases cover a stored id found where stored or elsewhere, no id stored yet, a stored id whose
// folder lost it, drive roots and shares. Cases are named by their index, since the labels contain
// characters that are not allowed in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecideBackupFolderTest,
    ::testing::Values(
        Case{"the id is there",
             "E:\\Backup",
             kOurs,
             [](FakeDrives& d) { d.Drive("E:\\").Folder("E:\\Backup", WithId(kOurs)); },
             {V::Use, "E:\\Backup", kOurs}},
        Case{"the drive came back as F:",
             "E:\\Backup",
             kOurs,
             [](FakeDrives& d) {
               d.Drive("C:\\").Drive("F:\\").Folder("F:\\Backup", WithId(kOurs));
             },
             {V::Moved, "F:\\Backup", kOurs}},
        Case{"gone everywhere",
             "E:\\Backup",
             kOurs,
             [](FakeDrives& d) {
               d.Drive("C:\\").Drive("F:\\").Folder("F:\\Backup", WithId(kOther));
             },
             {V::Missing, "E:\\Backup", ""}},
        Case{"one level below another root",
             "E:\\Backup",
             kOurs,
             [](FakeDrives& d) {
               // Besides the same path on every root, the search looks one level below each root,
               // through Subfolders.
               d.Drive("F:\\", {"F:\\Old", "F:\\Kept"}).Folder("F:\\Kept", WithId(kOurs));
             },
             {V::Moved, "F:\\Kept", kOurs}},
        Case{"the search runs out of time",
             "E:\\Backup",
             kOurs,
             [](FakeDrives& d) {
               d.Drive("F:\\", {"F:\\Old", "F:\\Kept"}).Folder("F:\\Kept", WithId(kOurs));
               // With the default budget the search finds F:\Kept, as in the case above; with only
               // two looks it stops first, and the result is Missing with no id.
               d.LooksAllowed(2);
             },
             {V::Missing, "E:\\Backup", ""}},
        Case{"another backup's folder, ours nowhere",
             "E:\\Backup",
             kOurs,
             [](FakeDrives& d) { d.Drive("E:\\").Folder("E:\\Backup", WithId(kOther)); },
             {V::Foreign, "E:\\Backup", ""}},
        Case{"another backup's folder at E:, ours at F:",
             "E:\\Backup",
             kOurs,
             [](FakeDrives& d) {
               d.Drive("E:\\").Drive("F:\\").Folder("E:\\Backup", WithId(kOther));
               d.Folder("F:\\Backup", WithId(kOurs));
             },
             {V::Moved, "F:\\Backup", kOurs}},
        Case{"no id yet, a backup there",
             "E:\\Backup",
             "",
             [](FakeDrives& d) { d.Drive("E:\\").Folder("E:\\Backup", WithBackup()); },
             {V::Adopt, "E:\\Backup", ""}},
        Case{"no id yet, an empty folder",
             "C:\\BackUp",
             "",
             [](FakeDrives& d) { d.Drive("C:\\").Folder("C:\\BackUp", Empty()); },
             {V::Adopt, "C:\\BackUp", ""}},
        Case{"no id yet, an empty drive root (a mount folder)",
             "F:\\",
             "",
             [](FakeDrives& d) { d.Drive("F:\\").Folder("F:\\", Empty()); },
             {V::Missing, "F:\\", ""}},
        Case{"no id yet, a drive root holding a backup",
             "F:\\",
             "",
             [](FakeDrives& d) { d.Drive("F:\\").Folder("F:\\", WithBackup()); },
             {V::Adopt, "F:\\", ""}},
        Case{"no id yet, another folder of that name",
             "E:\\Backup",
             "",
             [](FakeDrives& d) { d.Drive("E:\\").Folder("E:\\Backup", OtherFiles()); },
             {V::Foreign, "E:\\Backup", ""}},
        Case{"no id yet, the folder has one",
             "E:\\Backup",
             "",
             [](FakeDrives& d) { d.Drive("E:\\").Folder("E:\\Backup", WithId(kOther)); },
             {V::TakeId, "E:\\Backup", kOther}},
        Case{"no id yet, missing: nothing to look for",
             "E:\\Backup",
             "",
             [](FakeDrives& d) { d.Drive("F:\\").Folder("F:\\Backup", WithId(kOther)); },
             {V::Missing, "E:\\Backup", ""}},
        Case{"id stored, the id file deleted from a backup",
             "E:\\Backup",
             kOurs,
             [](FakeDrives& d) { d.Drive("E:\\").Folder("E:\\Backup", WithBackup()); },
             {V::Foreign, "E:\\Backup", ""}},
        Case{"id stored, an empty folder takes it",
             "E:\\Backup",
             kOurs,
             [](FakeDrives& d) { d.Drive("E:\\").Folder("E:\\Backup", Empty()); },
             {V::Adopt, "E:\\Backup", kOurs}},
        Case{"id stored, an empty drive root with the mount gone",
             "F:\\",
             kOurs,
             [](FakeDrives& d) { d.Drive("C:\\").Drive("F:\\").Folder("F:\\", Empty()); },
             {V::Missing, "F:\\", ""}},
        Case{"id stored, the drive root came back as G:",
             "F:\\",
             kOurs,
             [](FakeDrives& d) {
               d.Drive("F:\\").Folder("F:\\", Empty()).Folder("G:\\", WithId(kOurs)).Drive("G:\\");
             },
             {V::Moved, "G:\\", kOurs}},
        Case{"a share keeps its path",
             "\\\\nas\\backup",
             kOurs,
             [](FakeDrives& d) { d.Drive("F:\\").Folder("F:\\backup", WithId(kOurs)); },
             {V::Missing, "\\\\nas\\backup", ""}},
        Case{"a share holding another id",
             "\\\\nas\\backup",
             kOurs,
             [](FakeDrives& d) { d.Folder("\\\\nas\\backup", WithId(kOther)); },
             {V::Foreign, "\\\\nas\\backup", ""}},
        Case{"not a full path: the pass tells",
             "bk",
             kOurs,
             [](FakeDrives&) {},
             {V::Use, "bk", kOurs}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

// The 16 bytes come out as 32 lowercase hex digits, 01 23 45 ... ef twice, which is kOurs.
// Formatting and then parsing gives back an identity equal to the one made.
TEST(BackupIdentityTest, FormatReadsBack) {
  const uint8_t random[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                              0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  BackupIdentity made = NewBackupIdentity(random, "DESK", "anna", 1790000000);
  EXPECT_EQ(made.id, kOurs);
  EXPECT_EQ(ParseBackupIdentity(FormatBackupIdentity(made)), made);
}

// Refused are empty text, text without the header line, an id that is too short, and a non-hex
// character in the last place. Uppercase hex with no final newline is accepted and read back in
// lowercase.
TEST(BackupIdentityTest, RefusesWhatIsNotOne) {
  EXPECT_FALSE(ParseBackupIdentity(""));
  EXPECT_FALSE(ParseBackupIdentity("id=" + kOurs + "\n"));
  EXPECT_FALSE(ParseBackupIdentity("Tessvale backup folder\nid=123\n"));
  EXPECT_FALSE(ParseBackupIdentity("Tessvale backup folder\nid=" + kOurs.substr(0, 31) + "x\n"));
  auto upper = ParseBackupIdentity("Tessvale backup folder\nid=0123456789ABCDEF0123456789ABCDEF");
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->id, kOurs);
}

// When only the drive letter changed, the message names both drives and the new path; otherwise it
// names both folders. SamePathOnDrive keeps the path below the root and changes only the root.
TEST(BackupDriveTextTest, TellsTheMove) {
  EXPECT_EQ(DriveMovedText("E:\\Backup", "F:\\Backup"),
            "The backup drive is now F: (it was E:): F:\\Backup");
  EXPECT_EQ(DriveMovedText("E:\\Backup", "E:\\Kept"),
            "The backup folder is now E:\\Kept (it was E:\\Backup)");
  EXPECT_EQ(ForeignFolderText("E:\\Backup"), "E:\\Backup belongs to another backup");
  EXPECT_EQ(BackupFolderWithLabel("F:\\Backup", "BACKUP-STICK"), "F:\\Backup on BACKUP-STICK");
  EXPECT_EQ(BackupFolderWithLabel("F:\\Backup", ""), "F:\\Backup");
  EXPECT_EQ(SamePathOnDrive("E:\\a\\Backup", "F:\\"), "F:\\a\\Backup");
}

}  // namespace
}  // namespace tv
