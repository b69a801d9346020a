// Versions on real files: the replaced copy kept, a copy step killed at each point, a failure
// that leaves the previous copy, the versions tree left out of the backup, a drive keeping times
// to 2 s.
#include "backup/versions/versions.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/medium/backup_area_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_walk.h"
#include "backup/temp_tree.h"
#include "backup/versions/version_record.h"
#include "backup/versions/version_shelf_win.h"
#include "backup/versions/version_upkeep.h"
#include "common/text.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace tv::testing;

constexpr int64_t kTime = 13'300'000'000 * kTicksPerSecond;
constexpr size_t kBig = 700'000;  // more than one block of the copy

// The whole file, or "<missing>".
std::string ReadAll(const std::string& path) {
  win::UniqueHandle file(CreateFileW(win::ExtendedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return "<missing>";
  std::string text(kBig * 2, '\0');
  DWORD read = 0, total = 0;
  while (ReadFile(file.get(), text.data() + total, static_cast<DWORD>(text.size() - total), &read,
                  nullptr) &&
         read)
    total += read;
  text.resize(total);
  return text;
}

void AppendText(const std::string& path, const std::string& text) {
  win::UniqueHandle file(CreateFileW(win::ExtendedPath(path).c_str(), FILE_APPEND_DATA, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
  DWORD written = 0;
  ASSERT_TRUE(file && WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written,
                                nullptr));
}

PassReport Pass(BackupFileSystem& files, const std::vector<std::string>& folders,
                const std::string& backup, bool keep = true) {
  NullProgress progress;
  BackupWalk walk(files, progress);
  walk.KeepVersions(keep);
  return walk.RunTargets(WholeTrees(folders), backup);
}

class VersionsTest : public SourceAndBackupTest {
 protected:
  std::string VersionsOf(const std::string& relativeFolder = "") const {
    std::string folder = DestinationFolder(backup, source);
    if (!relativeFolder.empty()) folder += "\\" + relativeFolder;
    return *VersionFolder(backup, folder);
  }
  void Put(const std::string& relative, const std::string& text, int64_t ticks) {
    WriteText(source + "\\" + relative, text);
    SetModifiedTicks(source + "\\" + relative, ticks);
  }
  WinFileSystem files;
};

TEST_F(VersionsTest, AReplacedCopyIsKeptWithItsTimeInEitherDirection) {
  Put("ahead.txt", "v1", kTime);
  Put("back.txt", "v1", kTime);
  Put("same.txt", "v1", kTime);
  ASSERT_EQ(Pass(files, {source}, backup).filesCopied, 3);
  EXPECT_FALSE(Exists(VersionsOf()));  // nothing replaced, nothing kept
  Put("ahead.txt", "v2", kTime + 5 * kTicksPerSecond);
  Put("back.txt", "v2", kTime - 3600 * kTicksPerSecond);  // restored from an old archive
  PassReport report = Pass(files, {source}, backup);
  EXPECT_TRUE(report.Clean());
  EXPECT_EQ(report.filesCopied, 2);
  for (const char* name : {"ahead.txt", "back.txt"}) {
    EXPECT_EQ(ReadText(CopyOf(name)), "v2") << name;
    std::string version = VersionsOf() + "\\" + VersionFileName(name, kTime);
    EXPECT_EQ(ReadText(version), "v1") << name;
    EXPECT_EQ(ModifiedTicks(version), kTime) << name;
  }
  EXPECT_EQ(ModifiedTicks(CopyOf("back.txt")), kTime - 3600 * kTicksPerSecond);
  // Once more with the same stamp: both stay.
  Put("ahead.txt", "v3", kTime);
  Pass(files, {source}, backup);
  EXPECT_THAT(Names(VersionsOf()),
              ::testing::UnorderedElementsAre(
                  VersionFileName("ahead.txt", kTime), VersionFileName("back.txt", kTime),
                  VersionFileName("ahead.txt", kTime + 5 * kTicksPerSecond),
                  std::string(kVersionRecordName)));
  // Versions off: a source gone back in time is left alone, as it always was.
  Put("same.txt", "v0", kTime - kTicksPerSecond);
  EXPECT_EQ(Pass(files, {source}, backup, false).filesCopied, 0);
  EXPECT_EQ(ReadText(CopyOf("same.txt")), "v1");
}

TEST_F(VersionsTest, TheVersionsTreeIsNeverBackedUpNorWatched) {
  Put("a.txt", "v1", kTime);
  Pass(files, {source}, backup);
  Put("a.txt", "v2", kTime + kTicksPerSecond);
  Pass(files, {source}, backup);
  std::string versions = VersionsRoot(backup);
  ASSERT_TRUE(Exists(versions));
  // Listed on its own, or inside a listed folder that holds the backup.
  PassReport report = Pass(files, {versions, tree.root()}, backup);
  EXPECT_EQ(report.filesCopied, 0);
  EXPECT_EQ(Names(backup).size(), 2u);  // the mirror and the versions tree, nothing more
  WinAreaProbes probes;
  BackupAreaCheck area(probes);
  EXPECT_TRUE(area.Contains(VersionsOf() + "\\" + VersionFileName("a.txt", kTime), backup));
  EXPECT_TRUE(area.Contains(versions, backup));
}

TEST_F(VersionsTest, AFailureToKeepTheVersionLeavesThePreviousCopy) {
  Put("a.txt", "v1", kTime);
  Pass(files, {source}, backup);
  WriteText(VersionsRoot(backup), "a file where the versions tree would go");
  Put("a.txt", "v2", kTime + kTicksPerSecond);
  PassReport report = Pass(files, {source}, backup);
  ASSERT_EQ(report.failures.size(), 2u);
  // The file in the way is named, once; and the copy that could not keep its version.
  EXPECT_EQ(report.failures[0].kind, FailureKind::FolderNotMade);
  EXPECT_EQ(report.failures[0].path, VersionsRoot(backup));
  EXPECT_EQ(report.failures[0].error, static_cast<uint32_t>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(report.failures[1].kind, FailureKind::CopyFailed);
  EXPECT_EQ(report.failures[1].path, source + "\\a.txt");
  EXPECT_EQ(ReadText(CopyOf("a.txt")), "v1");
  EXPECT_THAT(Names(DestinationFolder(backup, source)), ElementsAre("a.txt"));  // no leftover
}

TEST_F(VersionsTest, EachVersionKeptIsRecordedWithWhenItWasReplaced) {
  Put("a.txt", "v1", kTime);
  Pass(files, {source}, backup);
  Put("a.txt", "v2", kTime + kTicksPerSecond);
  int64_t before = SystemTicks();
  Pass(files, {source}, backup);
  int64_t after = SystemTicks();
  std::optional<std::string> text =
      WinVersionShelf().ReadText(VersionsOf() + "\\" + std::string(kVersionRecordName));
  ASSERT_TRUE(text);
  VersionRecord record = ReadVersionRecord(*text);
  ASSERT_EQ(record.size(), 1u);
  int64_t replaced = record[FoldCase(VersionFileName("a.txt", kTime))];
  EXPECT_GE(replaced, before - kTicksPerSecond);
  EXPECT_LE(replaced, after + kTicksPerSecond);
  // A line a killed writer cut short spoils only itself.
  AppendText(VersionsOf() + "\\" + std::string(kVersionRecordName), "1234\tb (20");
  Put("a.txt", "v3", kTime + 2 * kTicksPerSecond);
  Pass(files, {source}, backup);
  text = WinVersionShelf().ReadText(VersionsOf() + "\\" + std::string(kVersionRecordName));
  ASSERT_TRUE(text);
  EXPECT_EQ(ReadVersionRecord(*text).size(), 2u);
}

// The copy step hashes what it writes in the one read of the source, over several blocks, and the
// hash of the copy it replaces goes into the versions record with its version.
TEST_F(VersionsTest, ACopyTellsWhatItHoldsAndItsVersionKeepsIt) {
  std::string big(kBig, 'x');
  for (size_t i = 0; i < big.size(); i += 4097) big[i] = static_cast<char>(i);
  Put("a.txt", big, kTime);
  MakeFolders(DestinationFolder(backup, source));
  std::optional<ContentHash> content, second;
  ASSERT_TRUE(
      files.CopyFileKeepingContent(source + "\\a.txt", CopyOf("a.txt"), "", std::nullopt, content)
          .ok());
  EXPECT_EQ(content, HashOf(big));
  EXPECT_EQ(ReadAll(CopyOf("a.txt")), big);

  Put("a.txt", "v2", kTime + kTicksPerSecond);
  ContentHash replaced = HashOf(big);
  ASSERT_TRUE(files
                  .CopyFileKeepingContent(source + "\\a.txt", CopyOf("a.txt"), VersionsOf(),
                                          replaced, second)
                  .ok());
  EXPECT_EQ(second, HashOf("v2"));
  std::optional<std::string> text =
      WinVersionShelf().ReadText(VersionsOf() + "\\" + std::string(kVersionRecordName));
  ASSERT_TRUE(text);
  EXPECT_EQ(ReadVersionHashes(*text),
            (VersionHashes{{FoldCase(VersionFileName("a.txt", kTime)), replaced}}));
}

// Copied to a new disk (Explorer, cp -a, an archive), every file's change time is the moment of
// the copy: ten daily versions must stay daily.
TEST_F(VersionsTest, VersionsWhoseChangeTimeIsNowAreThinnedByTheirNames) {
  const int64_t now = SystemTicks();
  MakeFolders(VersionsOf());
  std::vector<std::string> names;
  for (int day = 21; day > 11; --day) {
    names.push_back(VersionFileName("a.txt", now - day * kTicksPerDay));
    WriteText(VersionsOf() + "\\" + names.back(), "v");
    SetModifiedTicks(VersionsOf() + "\\" + names.back(), now - day * kTicksPerDay);
  }
  MakeFolders(DestinationFolder(backup, source));
  WriteText(CopyOf("a.txt"), "current");
  SetModifiedTicks(CopyOf("a.txt"), now - 11 * kTicksPerDay);
  WinVersionShelf shelf;
  UpkeepReport report = TendVersions(shelf, backup, KeepVersions::Year, SystemTicks);
  EXPECT_TRUE(report.thinned);
  EXPECT_EQ(report.thinnedOut, 0);
  EXPECT_THAT(Names(VersionsOf()), ::testing::UnorderedElementsAreArray(names));
}

// A share refuses every rename of a file.
class RenamelessShelf : public WinVersionShelf {
 protected:
  bool Rename(const std::wstring&, const std::wstring&) override {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
};

TEST_F(VersionsTest, TheThinningTimeIsWrittenWhereRenamesAreRefusedAndNothingIsLeft) {
  std::string root = VersionsRoot(backup);
  MakeFolders(root);
  std::string record = root + "\\" + std::string(kUpkeepRecord);
  WriteText(record + ".new", "left by a write cut short");
  RenamelessShelf renameless;
  WinVersionShelf shelf;
  for (VersionShelf* way :
       {static_cast<VersionShelf*>(&renameless), static_cast<VersionShelf*>(&shelf)}) {
    ASSERT_TRUE(way->WriteText(record, "12345\n"));
    EXPECT_EQ(ReadText(record), "12345\n");
    EXPECT_THAT(Names(root), ElementsAre(std::string(kUpkeepRecord)));
  }
}

TEST_F(VersionsTest, KeepAsVersionOfAFileOnAnotherFolderOrVolume) {
  // A restore keeps the file it replaces at its original place; that file is usually on another
  // volume than the versions tree.
  Put("doc.txt", "in use", kTime);
  std::string kept;
  FsResult result = files.KeepAsVersion(source + "\\doc.txt", VersionsOf("sub"), &kept);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(kept, VersionsOf("sub") + "\\" + VersionFileName("doc.txt", kTime));
  EXPECT_EQ(ReadText(kept), "in use");
  EXPECT_EQ(ReadText(source + "\\doc.txt"), "in use");  // left where it was
  EXPECT_TRUE(files.KeepAsVersion(source + "\\none.txt", VersionsOf(), &kept).ok());
  EXPECT_EQ(kept, "");
}

// The child: copies TV_KILL_SOURCE over TV_KILL_TARGET keeping a version in TV_KILL_VERSIONS, and
// ends itself as if killed at step TV_KILL_STEP (0: in mid-write, then the three copy steps).
class KillingFileSystem : public WinFileSystem {
 public:
  explicit KillingFileSystem(int step) : step_(step) {}

 protected:
  void OnBlockRead(const std::string&) override {
    if (step_ == 0 && ++blocks_ == 2) Die();
  }
  void OnCopyStep(CopyStep step) override {
    if (static_cast<int>(step) + 1 == step_) Die();
  }

 private:
  static void Die() { TerminateProcess(GetCurrentProcess(), 137); }
  int step_;
  int blocks_ = 0;
};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

TEST(VersionKillChild, DISABLED_CopiesUntilKilled) {
  KillingFileSystem files(std::atoi(Env("TV_KILL_STEP").c_str()));
  FsResult result = files.CopyFileAtomically(Env("TV_KILL_SOURCE"), Env("TV_KILL_TARGET"),
                                             Env("TV_KILL_VERSIONS"));
  ExitProcess(result.ok() ? 0 : 1);
}

// Runs this test program again as the child above; its exit code.
DWORD RunChild(int step, const std::string& source, const std::string& target,
               const std::string& versions) {
  SetEnvironmentVariableA("TV_KILL_STEP", std::to_string(step).c_str());
  SetEnvironmentVariableA("TV_KILL_SOURCE", source.c_str());
  SetEnvironmentVariableA("TV_KILL_TARGET", target.c_str());
  SetEnvironmentVariableA("TV_KILL_VERSIONS", versions.c_str());
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(exe) +
                         L"\" --gtest_also_run_disabled_tests "
                         L"--gtest_filter=VersionKillChild.DISABLED_CopiesUntilKilled";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process))
    return static_cast<DWORD>(-1);
  win::UniqueHandle child(process.hProcess), thread(process.hThread);
  WaitForSingleObject(child.get(), 60'000);
  DWORD code = static_cast<DWORD>(-1);
  GetExitCodeProcess(child.get(), &code);
  return code;
}

TEST_F(VersionsTest, KilledAtAnyStepTheOldOrTheNewCopyIsUnderTheName) {
  const std::string oldText(kBig, 'o'), newText(kBig + 1, 'n');
  struct Case {
    const char* step;
    DWORD exitCode;
    bool replaced;
    bool versionLeft;
  } cases[] = {
      {"in mid-write", 137, false, false}, {"written", 137, false, false},
      {"version kept", 137, false, true},  // a leftover in the versions tree is fine
      {"placed", 137, true, true},         {"not killed", 0, true, true},
  };
  std::string target = CopyOf("big.bin");
  MakeFolders(DestinationFolder(backup, source));
  Put("big.bin", newText, kTime + kTicksPerSecond);
  int step = 0;
  for (const auto& c : cases) {
    WriteText(target, oldText);
    SetModifiedTicks(target, kTime);
    std::string version = VersionsOf() + "\\" + VersionFileName("big.bin", kTime);
    DeleteFileW(win::ExtendedPath(version).c_str());
    EXPECT_EQ(RunChild(step++, source + "\\big.bin", target, VersionsOf()), c.exitCode) << c.step;
    std::string under = ReadAll(target);
    EXPECT_EQ(under, c.replaced ? newText : oldText) << c.step;
    EXPECT_EQ(Exists(version), c.versionLeft) << c.step;
    if (c.versionLeft) {
      EXPECT_EQ(ReadAll(version), oldText) << c.step;
    }
  }
  // A pass after a killed copy finishes the job, and its leftovers go.
  WriteText(target, oldText);
  SetModifiedTicks(target, kTime);
  RunChild(1, source + "\\big.bin", target, VersionsOf());
  PassReport report = Pass(files, {source}, backup);
  EXPECT_TRUE(report.Clean());
  EXPECT_EQ(ReadAll(target), newText);
  EXPECT_THAT(Names(DestinationFolder(backup, source)), ElementsAre("big.bin"));
}

// A backup drive that keeps times to 2 s: a FAT32 image mounted by the script that runs this
// test (TV_FAT_DRIVE, "F:"); where there is none, a folder here that is said to keep 2 s.
class TwoSecondFileSystem : public WinFileSystem {
 public:
  MediumTimes LearnTimes(const std::string&) override { return {2 * kTicksPerSecond, true, true}; }
};

TEST_F(VersionsTest, OnADriveKeepingTwoSecondsOnlyRealChangesMakeVersions) {
  std::string fat = Env("TV_FAT_DRIVE");
  TempTree drive;
  std::string backupFolder =
      fat.empty() ? drive.Path("fat") : fat + "\\bk" + std::to_string(GetCurrentProcessId());
  MakeFolders(backupFolder);
  TwoSecondFileSystem twoSeconds;
  Put("odd.txt", "v1", kTime + 1 * kTicksPerSecond + 1234);  // odd seconds and ticks
  Put("even.txt", "v1", kTime);
  PassReport first = Pass(twoSeconds, {source}, backupFolder);
  ASSERT_TRUE(first.Clean()) << (first.failures.empty() ? 0 : first.failures[0].error);
  ASSERT_EQ(first.filesCopied, 2);
  // The drive rounded the times: nothing differs by more than it can keep.
  EXPECT_EQ(Pass(twoSeconds, {source}, backupFolder).filesCopied, 0);
  std::string versions = *VersionFolder(backupFolder, DestinationFolder(backupFolder, source));
  EXPECT_FALSE(Exists(versions));
  // An edit that changes the size is copied, the copy it replaces kept with the drive's time.
  std::string copy = DestinationFolder(backupFolder, source) + "\\odd.txt";
  int64_t kept = ModifiedTicks(copy);
  Put("odd.txt", "v2 longer", kTime + 1 * kTicksPerSecond + 1234);
  EXPECT_EQ(Pass(twoSeconds, {source}, backupFolder).filesCopied, 1);
  EXPECT_EQ(ReadText(copy), "v2 longer");
  std::string version = versions + "\\" + VersionFileName("odd.txt", kept);
  EXPECT_EQ(ReadText(version), "v1");
  EXPECT_THAT(Names(versions), ::testing::UnorderedElementsAre(VersionFileName("odd.txt", kept),
                                                               std::string(kVersionRecordName)));
  if (fat.empty()) std::printf("No FAT32 drive (TV_FAT_DRIVE): a folder said to keep 2 s.\n");
}

}  // namespace
}  // namespace tv
