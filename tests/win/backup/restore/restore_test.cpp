// Restores on real files: a file in the way is kept as a version first, a folder as it was at a
// time, restoring elsewhere, a cancelled restore that leaves no temporary file, and a damaged
// version that never takes a file's place.
#include <algorithm>
#include <gtest/gtest.h>

#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_walk.h"
#include "backup/restore/restore_index.h"
#include "backup/restore/restore_run.h"
#include "backup/temp_tree.h"
#include "backup/versions/version_record.h"
#include "backup/versions/versions.h"

namespace tv {
namespace {

using namespace testing;

constexpr int64_t kDay = 86400;
// Seconds since 1601, as the file system counts them: three days of 2025.
constexpr int64_t T1 = 13'390'000'000, T2 = T1 + kDay, T3 = T1 + 2 * kDay;

int64_t Ticks(int64_t seconds) { return seconds * kTicksPerSecond; }

class Progress : public RestoreProgress {
 public:
  size_t cancelAfter = SIZE_MAX;
  size_t steps = 0;
  void Step(size_t, size_t, const std::string&) override { ++steps; }
  bool Cancelled() override { return steps >= cancelAfter; }
};

// src holds report.txt, edited since the last pass. The backup holds its copy of T2 and a version
// of T1, and sub\notes.txt (T2), deleted from the source since.
class RestoreFiles : public SourceAndBackupTest {
 protected:
  void SetUp() override {
    SourceAndBackupTest::SetUp();
    Put(source + "\\report.txt", "edited", T3);
    Put(CopyOf("report.txt"), "second", T2);
    Put(Versions("") + "\\" + VersionFileName("report.txt", Ticks(T1)), "first", T1);
    Put(CopyOf("sub\\notes.txt"), "notes", T2);
  }

  static void Put(const std::string& path, const std::string& text, int64_t seconds) {
    MakeFolders(path.substr(0, path.rfind('\\')));
    WriteText(path, text);
    SetModifiedSeconds(path, seconds);
  }

  std::string Versions(const std::string& below) const {
    std::string folder = *VersionFolder(backup, DestinationFolder(backup, source));
    return below.empty() ? folder : folder + "\\" + below;
  }

  RestoreIndex Index() {
    RestoreIndexResult result = BuildRestoreIndex(files, {backup, {}}, 3);
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.foldersNotListed, 0u);
    return std::move(result.index);
  }

  RestoreReport Run(const std::vector<RestoreStep>& steps, Progress* progress = nullptr,
                    RestoreContents* contents = nullptr) {
    Progress none;
    return RunRestore(files, steps, progress ? *progress : none, contents);
  }

  WinFileSystem files;
};

TEST_F(RestoreFiles, TheIndexShowsEveryVersionUnderTheSourcePath) {
  RestoreIndex index = Index();
  auto report = index.Locate(source + "\\REPORT.txt");
  ASSERT_TRUE(report && report->file);
  const auto& versions = index.FileAt(*report->file).versions;
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_TRUE(versions[0].IsCurrent());
  EXPECT_EQ(versions[0].stamp.modified, Ticks(T2));
  EXPECT_EQ(ReadText(index.StoredPath(*report->file, versions[1])), "first");
  EXPECT_EQ(index.Find("notes", 10).size(), 1u);
}

TEST_F(RestoreFiles, RestoringOverAFileKeepsThatFileAsAVersionFirst) {
  RestoreIndex index = Index();
  IndexId file = *index.Locate(source + "\\report.txt")->file;
  RestoreReport report = Run({PlanFileRestore(index, file, index.FileAt(file).versions.back())});
  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(report.kept, 1u);
  EXPECT_EQ(ReadText(source + "\\report.txt"), "first");
  EXPECT_EQ(ModifiedSeconds(source + "\\report.txt"), T1);
  std::string kept = Versions(VersionFileName("report.txt", Ticks(T3)));
  EXPECT_EQ(ReadText(kept), "edited");
  EXPECT_EQ(ModifiedSeconds(kept), T3);
  EXPECT_EQ(Names(source), (std::vector<std::string>{"report.txt"}));  // no temporary file left

  // The next pass makes the restored version the current copy again, older as it is, and keeps
  // the copy it replaces.
  NullProgress quiet;
  BackupWalk walk(files, quiet);
  walk.KeepVersions(true);
  PassReport pass = walk.RunTargets(WholeTrees({source}), backup);
  EXPECT_TRUE(pass.Clean());
  EXPECT_EQ(ReadText(CopyOf("report.txt")), "first");
  EXPECT_EQ(ReadText(Versions(VersionFileName("report.txt", Ticks(T2)))), "second");

  // The file now there is the current copy: restoring the edited version keeps nothing more.
  index = Index();
  file = *index.Locate(source + "\\report.txt")->file;
  const auto& versions = index.FileAt(file).versions;
  auto edited = std::find_if(versions.begin(), versions.end(),
                             [](const StoredVersion& v) { return v.stamp.modified == Ticks(T3); });
  ASSERT_NE(edited, versions.end());
  report = Run({PlanFileRestore(index, file, *edited)});
  EXPECT_EQ(report.restored, 1u);
  EXPECT_EQ(report.kept, 0u);
  EXPECT_EQ(ReadText(source + "\\report.txt"), "edited");
}

TEST_F(RestoreFiles, AFolderAsItWasAtATimeHereAndElsewhere) {
  RestoreIndex index = Index();
  IndexId folder = index.Locate(source)->folder;
  // Between T1 and T2: report.txt as it was, notes.txt did not exist yet and stays missing.
  RestoreReport report = Run(PlanFolderRestore(index, folder, Ticks(T1 + 60)));
  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(report.restored, 1u);
  EXPECT_EQ(ReadText(source + "\\report.txt"), "first");
  EXPECT_FALSE(Exists(source + "\\sub"));

  // Later: notes.txt comes back, its folder made again.
  report = Run(PlanFolderRestore(index, folder, Ticks(T2)));
  EXPECT_EQ(ReadText(source + "\\sub\\notes.txt"), "notes");
  EXPECT_EQ(ModifiedSeconds(source + "\\sub\\notes.txt"), T2);

  // Elsewhere: under the folder's own name in the chosen folder; nothing kept in the backup.
  std::string out = tree.Path("out");
  MakeFolders(out);
  report = Run(PlanFolderRestore(index, folder, Ticks(T1), &out));
  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(ReadText(out + "\\src\\report.txt"), "first");
  EXPECT_EQ(ModifiedSeconds(out + "\\src\\report.txt"), T1);
  // A file of that name there stays, and the version goes beside it.
  Put(out + "\\report.txt", "mine", T3);
  IndexId file = *index.Locate(source + "\\report.txt")->file;
  report = Run({PlanFileRestore(index, file, index.FileAt(file).versions.front(), &out)});
  EXPECT_EQ(ReadText(out + "\\report.txt"), "mine");
  EXPECT_EQ(ReadText(out + "\\report (2).txt"), "second");
}

TEST_F(RestoreFiles, ACancelledRestoreStopsBetweenFilesAndLeavesNoTemporaryFile) {
  for (int i = 0; i < 5; ++i) Put(CopyOf("many\\f" + std::to_string(i) + ".txt"), "x", T2);
  RestoreIndex index = Index();
  Progress progress;
  progress.cancelAfter = 2;
  std::string out = tree.Path("out");
  MakeFolders(out);
  RestoreReport report =
      Run(PlanFolderRestore(index, index.Locate(source + "\\many")->folder, std::nullopt, &out),
          &progress);
  EXPECT_TRUE(report.cancelled);
  EXPECT_EQ(report.restored, 2u);
  EXPECT_EQ(Names(out + "\\many").size(), 2u);
  for (const auto& name : Names(out + "\\many")) EXPECT_FALSE(TemporaryFileWriter(name)) << name;
}

// The version of T1 recorded as holding other bytes than it does (as after a flipped bit): the
// temporary copy read from it is discarded, the file there stays; elsewhere it is written under
// its damaged name, and nothing else is left.
TEST_F(RestoreFiles, ADamagedVersionIsDiscardedHereAndWrittenUnderItsDamagedNameElsewhere) {
  WriteText(
      Versions(std::string(kVersionRecordName)),
      VersionRecordLine(VersionFileName("report.txt", Ticks(T1)), Ticks(T2), HashOf("firsT")));
  RestoreIndex index = Index();
  RestoreContents contents(backup, std::nullopt, [](const std::string& path) {
    std::string text = ReadText(path);
    return text == "<missing>" ? std::nullopt : std::optional(text);
  });
  IndexId file = *index.Locate(source + "\\report.txt")->file;
  RestoreStep step = PlanFileRestore(index, file, index.FileAt(file).versions.back());
  RestoreReport report = Run({step}, nullptr, &contents);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].kind, RestoreFailureKind::Damaged);
  EXPECT_EQ(report.kept, 0u);
  EXPECT_EQ(ReadText(source + "\\report.txt"), "edited");
  EXPECT_EQ(ModifiedSeconds(source + "\\report.txt"), T3);
  EXPECT_EQ(Names(source), (std::vector<std::string>{"report.txt"}));
  EXPECT_FALSE(Exists(Versions(VersionFileName("report.txt", Ticks(T3)))));

  std::string out = tree.Path("out");
  MakeFolders(out);
  report = Run({PlanFileRestore(index, file, index.FileAt(file).versions.back(), &out)}, nullptr,
               &contents);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].kind, RestoreFailureKind::DamagedWritten);
  EXPECT_EQ(Names(out), (std::vector<std::string>{"report (damaged).txt"}));
  EXPECT_EQ(ReadText(out + "\\report (damaged).txt"), "first");
  EXPECT_EQ(ModifiedSeconds(out + "\\report (damaged).txt"), T1);

  // The current copy has no hash recorded: restored unchecked, as before.
  report = Run({PlanFileRestore(index, file, index.FileAt(file).versions.front(), &out)}, nullptr,
               &contents);
  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(ReadText(out + "\\report.txt"), "second");
}

}  // namespace
}  // namespace tv
