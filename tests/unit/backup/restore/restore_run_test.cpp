// Restoring: what is planned for a folder as it was at a time, and the copies, which never lose a
// file found in the way.
#include "backup/restore/restore_run.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tuple>

#include "backup/fake_file_system.h"
#include "backup/versions/version_record.h"
#include "backup/versions/versions.h"
#include "history/pass_history.h"
#include "paths/paths.h"
#include "settings/settings.h"

namespace tv {
namespace {

using testing::FakeFileSystem;

constexpr int64_t S = kTicksPerSecond;
const std::string V = "B:\\bk\\" + std::string(kVersionsFolder);
const char* const kDocsVersions = "B:\\bk\\.Tessvale versions\\C\\Docs";

// Where the version of C:\Docs\<name> from `seconds` is kept.
std::string Kept(const std::string& name, int64_t seconds) {
  return std::string(kDocsVersions) + "\\" + VersionFileName(name, seconds * S);
}

class Progress : public RestoreProgress {
 public:
  int cancelAfter = -1;
  std::vector<std::string> steps;
  void Step(size_t, size_t, const std::string& path) override { steps.push_back(path); }
  bool Cancelled() override {
    return cancelAfter >= 0 && static_cast<int>(steps.size()) >= cancelAfter;
  }
};

// Docs holds a.txt (versions at 100, 200, current 300) and Sub\b.txt (current 250); new.txt came
// at 400. The source folder C:\Docs is there too.
struct Sample {
  FakeFileSystem fs;
  RestoreIndex index;
  Sample() {
    for (const std::string& folder :
         std::vector<std::string>{"B:\\bk", "B:\\bk\\C", "B:\\bk\\C\\Docs", "B:\\bk\\C\\Docs\\Sub",
                                  V, V + "\\C", kDocsVersions, "C:\\Docs"})
      fs.AddFolder(folder);
    fs.AddFile("B:\\bk\\C\\Docs\\a.txt", 300 * S, "a300");
    fs.AddFile(Kept("a.txt", 100), 100 * S, "a100");
    fs.AddFile(Kept("a.txt", 200), 200 * S, "a200");
    fs.AddFile("B:\\bk\\C\\Docs\\Sub\\b.txt", 250 * S, "b250");
    fs.AddFile("B:\\bk\\C\\Docs\\new.txt", 400 * S, "n400");
    testing::LockedFileSystem locked(fs);
    index = std::move(BuildRestoreIndex(locked, {"B:\\bk", {}}, 2).index);
  }
  IndexId Docs() const { return index.Locate("C:\\Docs")->folder; }
  // What the copy record and the versions records say the stored files hold, as a restore reads
  // them.
  CopyRecord record;
  RestoreReport Run(const std::vector<RestoreStep>& steps, Progress* progress = nullptr) {
    Progress none;
    RestoreContents contents("B:\\bk", record, [this](const std::string& path) {
      const auto* node = fs.Find(path);
      return node ? std::optional(node->content) : std::nullopt;
    });
    return RunRestore(fs, steps, progress ? *progress : none, &contents);
  }
  // The copy of C:\Docs\<name> recorded as made from `stamp` and holding `content`.
  void RecordCopy(const std::string& name, const FileStamp& stamp, const std::string& content) {
    record.contents["c\\docs"][name] = {stamp, HashOf(content)};
  }
  void RecordVersion(const std::string& name, int64_t seconds, const std::string& content) {
    std::string path = std::string(kDocsVersions) + "\\" + std::string(kVersionRecordName);
    const auto* old = fs.Find(path);
    fs.AddFile(path, 0,
               (old ? old->content : "") +
                   VersionRecordLine(VersionFileName(name, seconds * S), 1, HashOf(content)));
  }
  std::string Content(const std::string& path) {
    auto* node = fs.Find(path);
    return node ? node->content + "@" + std::to_string(node->stamp.modified / S) : "missing";
  }
};

TEST(RestorePlan, FolderAsItWasAtATimeTakesEachFilesNewestVersionThen) {
  Sample s;
  struct Case {
    std::optional<int64_t> when;
    std::vector<std::pair<std::string, int64_t>> expected;  // target, version's time
  };
  const Case cases[] = {
      {50, {}},  // before anything was backed up: nothing, and nothing deleted
      {100, {{"C:\\Docs\\a.txt", 100}}},
      {249, {{"C:\\Docs\\a.txt", 200}}},
      {250, {{"C:\\Docs\\a.txt", 200}, {"C:\\Docs\\Sub\\b.txt", 250}}},
      {399, {{"C:\\Docs\\a.txt", 300}, {"C:\\Docs\\Sub\\b.txt", 250}}},
      {std::nullopt,
       {{"C:\\Docs\\a.txt", 300}, {"C:\\Docs\\new.txt", 400}, {"C:\\Docs\\Sub\\b.txt", 250}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when ? std::to_string(*c.when) : "newest");
    std::vector<std::pair<std::string, int64_t>> planned;
    for (const auto& step : PlanFolderRestore(
             s.index, s.Docs(), c.when ? std::optional<int64_t>(*c.when * S) : std::nullopt))
      planned.push_back({step.to, step.stamp.modified / S});
    std::sort(planned.begin(), planned.end());
    auto expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(planned, expected);
  }
  // Elsewhere: the folder under its own name inside the chosen one.
  std::string out = "E:\\Out";
  std::vector<std::string> targets;
  for (const auto& step : PlanFolderRestore(s.index, s.Docs(), 260 * S, &out)) {
    targets.push_back(step.to);
    EXPECT_TRUE(step.keepFolder.empty());
  }
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets,
            (std::vector<std::string>{"E:\\Out\\Docs\\Sub\\b.txt", "E:\\Out\\Docs\\a.txt"}));
}

TEST(RestoreRun, AFileInTheWayIsKeptAsAVersionFirst) {
  struct Case {
    std::string name;
    std::string there;  // content@time of C:\Docs\a.txt before, "" when missing
    std::string restored;
    std::vector<std::string> kept;  // in the versions folder afterwards, beyond the two
    size_t keptCount, unchanged;
  };
  const Case cases[] = {
      {"nothing there", "", "a100@100", {}, 0, 0},
      {"an edited file", "edited@900", "a100@100", {"edited@900"}, 1, 0},
      {"the current copy, held already", "a300@300", "a100@100", {}, 0, 0},
      {"that very version", "a100@100", "a100@100", {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample s;
    if (!c.there.empty()) {
      size_t at = c.there.find('@');
      s.fs.AddFile("C:\\Docs\\a.txt", std::stoll(c.there.substr(at + 1)) * S,
                   c.there.substr(0, at));
    }
    IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
    const StoredVersion& oldest = s.index.FileAt(a).versions.back();
    RestoreReport report = s.Run({PlanFileRestore(s.index, a, oldest)});
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), c.restored);
    EXPECT_EQ(report.kept, c.keptCount);
    EXPECT_EQ(report.unchanged, c.unchanged);
    EXPECT_EQ(report.restored, 1 - c.unchanged);
    for (const auto& kept : c.kept)
      EXPECT_EQ(s.Content(Kept("a.txt", std::stoll(kept.substr(kept.find('@') + 1)))), kept);
  }
}

TEST(RestoreRun, RemovesTheTemporaryFileOfARestoreThatWasKilled) {
  Sample s;
  // Wine sets the hidden attribute only after the file is made: a restore killed at once leaves
  // a visible one, told by its name as a pass tells it.
  const std::string visible = "C:\\Docs\\" + TemporaryFileName({0x51, 0x1f, 1000}, 3);
  s.fs.AddFile(visible, 5, "", false);
  s.fs.AddFile("C:\\Docs\\~tv1f-2.tmp", 5, "half", true);  // its writer, 0x1f, has ended
  s.fs.AddFile("C:\\Docs\\~tv2e-1.tmp", 5, "half", true);  // 0x2e still runs
  s.fs.AddFile("C:\\Docs\\~tv1f-4.tmp", 5, "mine");        // older form, visible: a user's
  s.fs.deadWriters = {0x1f};
  IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
  s.Run({PlanFileRestore(s.index, a, s.index.FileAt(a).versions.front())});
  EXPECT_THAT(s.fs.removed, ::testing::UnorderedElementsAre(visible, "C:\\Docs\\~tv1f-2.tmp"));
  EXPECT_EQ(s.Content("C:\\Docs\\~tv1f-4.tmp"), "mine@0");
  EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), "a300@300");
}

// A backup on FAT keeps times to 2 s: its copies of files that never changed read up to 2 s off
// their sources, and are the same versions all the same, as a pass takes them.
TEST(RestoreRun, FilesAsChosenOnACoarseBackupAreLeftAlone) {
  Sample s;
  s.fs.medium = {2 * S, true, true};
  s.fs.AddFile("C:\\Docs\\a.txt", 300 * S + 15'000'000, "a300");
  s.fs.AddFile("C:\\Docs\\new.txt", 400 * S + 7'654'321, "n400");
  s.fs.AddFolder("C:\\Docs\\Sub");
  s.fs.AddFile("C:\\Docs\\Sub\\b.txt", 251 * S + 1, "b250");
  RestoreReport report = s.Run(PlanFolderRestore(s.index, s.Docs(), std::nullopt));
  EXPECT_EQ(report.unchanged, 3u);
  EXPECT_EQ(report.restored, 0u);
  EXPECT_EQ(report.kept, 0u);
  EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), "a300@301");
  // The same with "Restore to...": no numbered copy beside a file that is that version.
  std::string elsewhere = "C:\\Docs\\Sub";
  s.fs.AddFile("C:\\Docs\\Sub\\a.txt", 301 * S, "a300");
  IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
  report = s.Run({PlanFileRestore(s.index, a, s.index.FileAt(a).versions.front(), &elsewhere)});
  EXPECT_EQ(report.unchanged, 1u);
  EXPECT_EQ(s.Content("C:\\Docs\\Sub\\a (2).txt"), "missing");
}

TEST(RestoreRun, AFailedRestoreLeavesTheFileThereAsItIs) {
  Sample s;
  s.fs.AddFile("C:\\Docs\\a.txt", 900 * S, "edited");
  s.fs.FailCopiesOf(Kept("a.txt", 100));
  IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
  RestoreReport report = s.Run({PlanFileRestore(s.index, a, s.index.FileAt(a).versions.back())});
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].kind, RestoreFailureKind::NotRestored);
  EXPECT_EQ(report.restored + report.kept, 0u);
  EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), "edited@900");
}

TEST(RestoreRun, ALockedFileInTheWayIsToldAsKeptWhenItsVersionWasWritten) {
  Sample s;
  s.fs.AddFile("C:\\Docs\\a.txt", 900 * S, "edited");
  s.fs.LockTarget("C:\\Docs\\a.txt");
  IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
  RestoreReport report = s.Run({PlanFileRestore(s.index, a, s.index.FileAt(a).versions.back())});
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.restored, 0u);
  EXPECT_EQ(report.kept, 1u);
  EXPECT_EQ(s.Content(Kept("a.txt", 900)), "edited@900");
  EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), "edited@900");
  EXPECT_THAT(RestoreSummary(report),
              ::testing::StartsWith("0 files restored, 1 file in the way kept as versions."));
}

TEST(RestoreRun, TheFolderQuestionCountsItsFiles) {
  EXPECT_EQ(FolderRestoreQuestion("C:\\Docs", "as last backed up", 1),
            "Restore C:\\Docs as last backed up? 1 file goes back to its place. A different file "
            "found there is first kept as an older version in the backup; files the backup does "
            "not hold stay as they are.");
  EXPECT_THAT(FolderRestoreQuestion("C:\\Docs", "as last backed up", 3),
              ::testing::HasSubstr("? 3 files go back to their places. "));
}

TEST(RestoreRun, ElsewhereMakesFoldersAndNeverReplacesAFileThere) {
  Sample s;
  s.fs.AddFolder("E:\\Out");
  s.fs.AddFolder("E:\\Out\\Docs");
  s.fs.AddFile("E:\\Out\\Docs\\a.txt", 5 * S, "mine");
  std::string out = "E:\\Out";
  RestoreReport report = s.Run(PlanFolderRestore(s.index, s.Docs(), 260 * S, &out));
  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(report.restored, 2u);
  EXPECT_EQ(s.Content("E:\\Out\\Docs\\a.txt"), "mine@5");
  EXPECT_EQ(s.Content("E:\\Out\\Docs\\a (2).txt"), "a200@200");
  EXPECT_EQ(s.Content("E:\\Out\\Docs\\Sub\\b.txt"), "b250@250");
  // Again: the same versions are found there and nothing more is written.
  report = s.Run(PlanFolderRestore(s.index, s.Docs(), 260 * S, &out));
  EXPECT_EQ(report.restored, 0u);
  EXPECT_EQ(report.unchanged, 2u);
  EXPECT_EQ(s.Content("E:\\Out\\Docs\\a (3).txt"), "missing");
}

TEST(RestoreRun, ReportsEachFailureAndStopsWhenCancelled) {
  Sample s;
  s.fs.FailCopiesOf("B:\\bk\\C\\Docs\\Sub\\b.txt");
  s.fs.AddFolder("C:\\Docs\\new.txt");  // a folder where a file goes
  std::vector<RestoreStep> steps = PlanFolderRestore(s.index, s.Docs(), std::nullopt);
  RestoreReport report = s.Run(steps);
  std::vector<std::pair<RestoreFailureKind, std::string>> failures;
  for (const auto& f : report.failures) failures.push_back({f.kind, f.path});
  EXPECT_THAT(failures,
              ::testing::UnorderedElementsAre(
                  std::pair{RestoreFailureKind::NotRestored, std::string("C:\\Docs\\Sub\\b.txt")},
                  std::pair{RestoreFailureKind::InTheWay, std::string("C:\\Docs\\new.txt")}));

  Sample t;
  Progress progress;
  progress.cancelAfter = 1;
  report = t.Run(PlanFolderRestore(t.index, t.Docs(), std::nullopt), &progress);
  EXPECT_TRUE(report.cancelled);
  EXPECT_EQ(report.restored, 1u);
  EXPECT_EQ(progress.steps.size(), 1u);
  EXPECT_THAT(RestoreSummary(report),
              ::testing::HasSubstr("Cancelled: 2 files were not restored."));
}

// The backup changes under an open list: a pass makes another copy current, the thinning removes
// a version. A restore of a line read before is refused, never another version put back.
TEST(RestoreRun, AVersionThatChangedSinceTheListWasReadIsRefused) {
  struct Case {
    std::string name;
    std::function<void(FakeFileSystem&)> change;
    bool oldest;  // restore the oldest version, else the current copy
    std::string expected;
  };
  const Case cases[] = {
      {"nothing changed", [](FakeFileSystem&) {}, false, "a300@300"},
      {"a pass made another copy current",
       [](FakeFileSystem& fs) { fs.AddFile("B:\\bk\\C\\Docs\\a.txt", 100 * S, "a100"); }, false,
       "edited@900"},
      {"the same time, another size",
       [](FakeFileSystem& fs) { fs.AddFile("B:\\bk\\C\\Docs\\a.txt", 300 * S, "a300 longer"); },
       false, "edited@900"},
      {"the version was thinned away", [](FakeFileSystem& fs) { fs.Remove(Kept("a.txt", 100)); },
       true, "edited@900"},
      {"the versions folder is gone", [](FakeFileSystem& fs) { fs.Remove(kDocsVersions); }, true,
       "edited@900"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample s;
    s.fs.AddFile("C:\\Docs\\a.txt", 900 * S, "edited");
    IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
    const auto& versions = s.index.FileAt(a).versions;
    RestoreStep step = PlanFileRestore(s.index, a, c.oldest ? versions.back() : versions.front());
    step.onConflict = ConflictChoice::Replace;
    c.change(s.fs);
    bool refused = c.expected == "edited@900";
    EXPECT_EQ(CheckRestore(s.fs, {step}).changed.size(), refused ? 1u : 0u);
    RestoreReport report = s.Run({step});
    EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), c.expected);
    EXPECT_EQ(report.restored, refused ? 0u : 1u);
    ASSERT_EQ(report.failures.size(), refused ? 1u : 0u);
    if (refused) {
      EXPECT_EQ(report.failures[0].kind, RestoreFailureKind::Changed);
      EXPECT_EQ(RestoreSummary(report),
                "This version has changed since the list was read: nothing was restored. 0 "
                "files restored.");
      EXPECT_EQ(s.Content(Kept("a.txt", 900)), "missing");  // nothing was kept either
    }
  }
}

// A list read from the records knows a kept version by its name alone: its time to the second and
// no size. It is checked to the second, and restored as listed.
TEST(RestoreRun, AVersionKnownByItsNameAloneIsCheckedToTheSecond) {
  struct Case {
    std::string name;
    int64_t listedTime;  // the planned version's time as the list knew it
    bool refused;
  };
  const Case cases[] = {
      {"the same second", 100 * S, false},
      {"another second", 101 * S, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample s;
    s.fs.AddFile(Kept("a.txt", 100), 100 * S + 1234, "a100");  // finer than its name
    IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
    RestoreStep step = PlanFileRestore(s.index, a, s.index.FileAt(a).versions.back());
    step.stamp = {c.listedTime, 0};
    step.exact = false;
    EXPECT_EQ(CheckRestore(s.fs, {step}).changed.size(), c.refused ? 1u : 0u);
    RestoreReport report = s.Run({step});
    EXPECT_EQ(report.restored, c.refused ? 0u : 1u);
    EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), c.refused ? "missing" : "a100@100");
    // Done again: that version is found there, as listed, and left alone.
    if (!c.refused) {
      EXPECT_EQ(s.Run({step}).unchanged, 1u);
    }
  }
}

// The one rule for a stored file against the list (a restore, and Open that copies it to look at).
TEST(RestoreRun, AStoredFileIsTheListedVersionByItsStampOrByItsSecondWhenKnownByItsName) {
  struct Case {
    std::string name;
    FileStamp stored;
    bool exact;
    bool same;
  };
  const FileStamp listed{100 * S, 0};
  const Case cases[] = {
      {"the same stamp", {100 * S, 0}, true, true},
      {"finer than listed", {100 * S + 1234, 0}, true, false},
      {"another size", {100 * S, 7}, true, false},
      {"by name: finer, with its size", {100 * S + 1234, 7}, false, true},
      {"by name: another second", {101 * S, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StillAsListed(c.stored, listed, c.exact), c.same);
  }
}

// The plan knows from the list whether a version was known by its name alone: such a version, as
// the records tell it (no size, its time to the second), is restored; a listed version with that
// stamp is not the stored one, and is refused.
TEST(RestorePlan, AVersionTheListKnewByItsNameAloneIsPlannedToBeCheckedToTheSecond) {
  struct Case {
    std::string name;
    bool sizeKnown;
    bool refused;
  };
  const Case cases[] = {
      {"known by its name alone", false, false},
      {"listed, with another size", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample s;
    IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
    StoredVersion version = s.index.FileAt(a).versions.back();
    version.stamp = {100 * S, 0};
    version.sizeKnown = c.sizeKnown;
    RestoreStep step = PlanFileRestore(s.index, a, version);
    EXPECT_EQ(CheckRestore(s.fs, {step}).changed.size(), c.refused ? 1u : 0u);
    EXPECT_EQ(s.Run({step}).restored, c.refused ? 0u : 1u);
    EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), c.refused ? "missing" : "a100@100");
  }
}

// A file there that is one of the versions the list knew by name alone (read from the records,
// before the listing is in) is held by the backup: nothing is asked, as once the listing is in,
// and it is replaced without being kept again. A file the backup does not hold is still asked
// about.
TEST(RestoreRun, AFileThereThatIsAVersionKnownByNameAloneIsNotAskedAbout) {
  struct Case {
    std::string name;
    FileStamp there;
    std::string content;
    bool asked;
  };
  const Case cases[] = {
      {"that version, finer than its name", {200 * S + 1234, 4}, "a200", false},
      {"in the second its name holds, another moment", {200 * S + 999, 9}, "edited!!!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample s;
    s.fs.AddFile(Kept("a.txt", 200), 200 * S + 1234, "a200");
    s.fs.AddFile("C:\\Docs\\a.txt", c.there.modified, c.content);
    IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
    // The list as the records tell it: each kept version by its second, without a size.
    RestoreIndex byName("B:\\bk");
    IndexId file =
        byName.AddFile(byName.AddFolder(byName.AddFolder(0, "C:", "C"), "Docs", "Docs"), "a.txt");
    for (StoredVersion v : s.index.FileAt(a).versions) {
      if (!v.IsCurrent()) v = {{v.stamp.modified / S * S, 0}, v.storedName, 0, false};
      byName.AddVersion(file, v);
    }
    byName.Finish();
    std::vector<RestoreStep> steps{PlanFileRestore(byName, file, byName.FileAt(file).versions[0])};
    RestoreCheck check = CheckRestore(s.fs, steps);
    EXPECT_TRUE(check.changed.empty());
    EXPECT_EQ(check.conflicts.size(), c.asked ? 1u : 0u);
    if (c.asked) continue;
    RestoreReport report = s.Run(steps);
    EXPECT_EQ(std::tuple(report.restored, report.kept), std::tuple(1u, 0u));
    EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), "a300@300");
  }
}

// A file there that the backup does not hold (an edit made after the last pass): replaced only
// once kept, kept beside under the next free number, or left alone, as the user chose.
TEST(RestoreRun, AFileTheBackupDoesNotHoldIsReplacedKeptBesideOrSkippedAsChosen) {
  struct Case {
    ConflictChoice choice;
    std::string original, beside2, beside3, keptVersion;
    size_t restored, kept, skipped;
  };
  const Case cases[] = {
      {ConflictChoice::Replace, "a100@100", "taken@5", "missing", "edited@900", 1, 1, 0},
      {ConflictChoice::KeepBoth, "edited@900", "taken@5", "a100@100", "missing", 1, 0, 0},
      {ConflictChoice::Skip, "edited@900", "taken@5", "missing", "missing", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    Sample s;
    s.fs.AddFile("C:\\Docs\\a.txt", 900 * S, "edited");
    s.fs.AddFile("C:\\Docs\\a (2).txt", 5 * S, "taken");
    IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
    std::vector<RestoreStep> steps{PlanFileRestore(s.index, a, s.index.FileAt(a).versions.back())};
    RestoreCheck check = CheckRestore(s.fs, steps);
    ASSERT_EQ(check.conflicts, std::vector<size_t>{0});
    EXPECT_EQ(check.found[0], (FileStamp{900 * S, 6}));
    ConflictQuestions questions(check.conflicts);
    questions.Answer(c.choice, false);
    questions.ApplyTo(steps);
    RestoreReport report = s.Run(steps);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), c.original);
    EXPECT_EQ(s.Content("C:\\Docs\\a (2).txt"), c.beside2);
    EXPECT_EQ(s.Content("C:\\Docs\\a (3).txt"), c.beside3);
    EXPECT_EQ(s.Content(Kept("a.txt", 900)), c.keptVersion);
    EXPECT_EQ(std::tuple(report.restored, report.kept, report.skipped),
              std::tuple(c.restored, c.kept, c.skipped));
  }
}

TEST(RestoreRun, TheLookBeforeARestoreChangesNothing) {
  Sample s;
  s.fs.AddFile("C:\\Docs\\a.txt", 900 * S, "edited");  // not held: asked about
  s.fs.AddFile("C:\\Docs\\new.txt", 400 * S, "n400");  // that version: not asked about
  std::vector<RestoreStep> steps = PlanFolderRestore(s.index, s.Docs(), std::nullopt);
  RestoreCheck check = CheckRestore(s.fs, steps);
  ASSERT_EQ(check.conflicts.size(), 1u);
  EXPECT_EQ(steps[check.conflicts[0]].to, "C:\\Docs\\a.txt");
  EXPECT_TRUE(check.changed.empty());
  EXPECT_EQ(s.fs.Find("C:\\Docs\\Sub"), nullptr);  // no folder made on the way
  // Restoring to somewhere else asks nothing: a file there always stays.
  std::string out = "C:\\Docs";
  EXPECT_TRUE(CheckRestore(s.fs, PlanFolderRestore(s.index, s.Docs(), std::nullopt, &out))
                  .conflicts.empty());
}

TEST(RestoreRun, AnAnswerForAllAnswersTheRest) {
  std::vector<RestoreStep> steps(5);
  ConflictQuestions questions({1, 3, 4});
  EXPECT_EQ(questions.Next(), 1u);
  EXPECT_EQ(questions.Left(), 3u);
  questions.Answer(ConflictChoice::Skip, false);
  EXPECT_EQ(questions.Next(), 3u);
  questions.Answer(ConflictChoice::KeepBoth, true);
  EXPECT_EQ(questions.Next(), std::nullopt);
  EXPECT_EQ(questions.Left(), 0u);
  questions.ApplyTo(steps);
  std::vector<ConflictChoice> choices;
  for (const auto& step : steps) choices.push_back(step.onConflict);
  using enum ConflictChoice;
  EXPECT_EQ(choices, (std::vector{Replace, Skip, Replace, KeepBoth, KeepBoth}));
  EXPECT_THAT(ConflictQuestion({"", "C:\\Data\\budget.xlsx", {}, "", {}}, "modified then"),
              ::testing::StartsWith("C:\\Data\\budget.xlsx (modified then) differs from every "
                                    "version the backup holds"));
  EXPECT_THAT(ConflictQuestion({"", "C:\\Data\\budget.xlsx", {}, "", {}}, ""),
              ::testing::HasSubstr("beside it as budget (2).xlsx"));
}

TEST(RestoreRun, TheSummarySaysWhatWentWhere) {
  Sample s;
  s.fs.AddFile("C:\\Docs\\a.txt", 900 * S, "edited");
  IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
  RestoreStep one = PlanFileRestore(s.index, a, s.index.FileAt(a).versions.back());
  one.onConflict = ConflictChoice::KeepBoth;
  EXPECT_EQ(RestoreSummary(s.Run({one}), "2026-12-12 16:30:00"),
            "Restored a.txt (as of 2026-12-12 16:30:00) to C:\\Docs\\a (2).txt.");
  std::string out = "E:\\Out";
  s.fs.AddFolder(out);
  EXPECT_EQ(RestoreSummary(s.Run(PlanFolderRestore(s.index, s.Docs(), std::nullopt, &out))),
            "Restored 3 files to E:\\Out\\Docs.");
  EXPECT_EQ(RestoreSummary(s.Run(PlanFolderRestore(s.index, s.Docs(), std::nullopt, &out))),
            "0 files restored, 3 were already as chosen.");
}

TEST(RestoreRun, LogLinesTellTheWholeAndEachFailure) {
  RestoreReport report;
  report.started = 100;
  report.finished = 103;
  report.restored = 2;
  report.failures = {{RestoreFailureKind::NotRestored, "C:\\Docs\\a.txt", 5, {}}};
  auto lines = RestoreLogLines(report, "2026-12-13 10:00:00",
                               [](uint32_t) { return "Access is denied.\r\n"; });
  EXPECT_THAT(lines, ::testing::ElementsAre(
                         "Restore started 2026-12-13 10:00:00, took 3 s: 2 files "
                         "restored, 0 files were already as "
                         "chosen, 0 files in the way kept as versions, 1 failure.",
                         "Could not restore: C:\\Docs\\a.txt (error 5: Access is denied.)"));
  EXPECT_EQ(NumberedName("report.docx", 2), "report (2).docx");
  EXPECT_EQ(NumberedName(".profile", 3), ".profile (3)");
  EXPECT_EQ(NumberedName("a.b.c", 2), "a.b (2).c");
}

// A restore reads what it restores with its hash: a version that does not hold what was backed
// up never takes the place of a file, and is told by name.
TEST(RestoreCheck, AVersionThatDiffersFromWhatWasRecordedIsNotRestored) {
  struct Case {
    std::string name;
    bool current;          // the current copy (a300), else the oldest version (a100)
    std::string recorded;  // what the record says it held; "" for nothing recorded
    bool damaged;
  };
  const Case cases[] = {
      {"current copy as recorded", true, "a300", false},
      {"current copy changed since", true, "a3O0", true},
      {"current copy without a hash", true, "", false},
      {"version as recorded", false, "a100", false},
      {"version changed since", false, "a1O0", true},
      {"version without a hash", false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample s;
    s.fs.AddFile("C:\\Docs\\a.txt", 900 * S, "edited");
    if (!c.recorded.empty() && c.current) s.RecordCopy("a.txt", {300 * S, 4}, c.recorded);
    if (!c.recorded.empty() && !c.current) s.RecordVersion("a.txt", 100, c.recorded);
    IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
    const auto& versions = s.index.FileAt(a).versions;
    RestoreReport report =
        s.Run({PlanFileRestore(s.index, a, c.current ? versions.front() : versions.back())});
    if (c.damaged) {
      ASSERT_EQ(report.failures.size(), 1u);
      EXPECT_EQ(report.failures[0].kind, RestoreFailureKind::Damaged);
      EXPECT_EQ(report.failures[0].path, "C:\\Docs\\a.txt");
      EXPECT_EQ(report.restored + report.kept, 0u);
      EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), "edited@900");
      EXPECT_EQ(s.Content(Kept("a.txt", 900)), "missing");
      EXPECT_EQ(RestoreSummary(report, "2026-12-12 16:30:00"),
                "a.txt (as of 2026-12-12 16:30:00) is damaged in the backup: it does not hold "
                "what was backed up. Nothing was restored, C:\\Docs\\a.txt is as it was.");
    } else {
      EXPECT_TRUE(report.failures.empty());
      EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), c.current ? "a300@300" : "a100@100");
      EXPECT_EQ(s.Content(Kept("a.txt", 900)), "edited@900");
    }
  }
}

// A copy made again by a pass under the same name: what was recorded of the earlier one says
// nothing of it.
TEST(RestoreCheck, WhatWasRecordedOfAnEarlierCopyIsNotHeldAgainstTheCopyThere) {
  Sample s;
  s.RecordCopy("a.txt", {250 * S, 4}, "a250");
  IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
  RestoreReport report = s.Run({PlanFileRestore(s.index, a, s.index.FileAt(a).versions.front())});
  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), "a300@300");
}

TEST(RestoreCheck, AFolderRestoreRestoresTheRestAndIsNotTakenForASuccess) {
  Sample s;
  s.RecordCopy("a.txt", {300 * S, 4}, "a300");
  s.record.contents["c\\docs\\sub"]["b.txt"] = {{250 * S, 4}, HashOf("b25O")};
  s.fs.AddFolder("C:\\Docs\\Sub");
  s.fs.AddFile("C:\\Docs\\Sub\\b.txt", 900 * S, "mine");
  s.fs.AddFile(Kept("b.txt", 900), 900 * S, "mine");  // held by the backup: safe to replace
  RestoreReport report = s.Run(PlanFolderRestore(s.index, s.Docs(), std::nullopt));
  EXPECT_EQ(report.restored, 2u);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].kind, RestoreFailureKind::Damaged);
  EXPECT_EQ(s.Content("C:\\Docs\\Sub\\b.txt"), "mine@900");
  EXPECT_EQ(s.Content("C:\\Docs\\a.txt"), "a300@300");
  EXPECT_EQ(RestoreSummary(report),
            "Restored 2 files to C:\\Docs. 1 file is damaged in the backup and was not restored, "
            "the files there left as they were: C:\\Docs\\Sub\\b.txt.");
  report.started = 100;
  report.finished = 101;
  EXPECT_THAT(RestoreLogLines(report, "2026-12-13 10:00:00", nullptr),
              ::testing::Contains(
                  "Not restored, the version is damaged in the backup: C:\\Docs\\Sub\\b.txt"));
  HistoryRecord history = RestoreHistoryRecord(report, "B:\\bk", kDefaultMode, nullptr);
  EXPECT_EQ(history.outcome, HistoryOutcome::WithFailures);
  EXPECT_EQ(history.failures, 1);
}

// Restore to...: nothing of the user's is at stake, and the damaged version is written under a
// name that says so, beside whatever is there.
TEST(RestoreCheck, ElsewhereADamagedVersionIsWrittenUnderItsDamagedName) {
  Sample s;
  s.RecordCopy("a.txt", {300 * S, 4}, "a3O0");
  std::string out = "E:\\Out";
  s.fs.AddFolder(out);
  s.fs.AddFile("E:\\Out\\a.txt", 5 * S, "mine");
  IndexId a = *s.index.Locate("C:\\Docs\\a.txt")->file;
  RestoreStep step = PlanFileRestore(s.index, a, s.index.FileAt(a).versions.front(), &out);
  RestoreReport report = s.Run({step});
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].kind, RestoreFailureKind::DamagedWritten);
  EXPECT_EQ(report.restored, 0u);
  EXPECT_EQ(s.Content("E:\\Out\\a (damaged).txt"), "a300@300");
  EXPECT_EQ(s.Content("E:\\Out\\a.txt"), "mine@5");
  EXPECT_EQ(s.Content("E:\\Out\\a (2).txt"), "missing");
  EXPECT_EQ(RestoreSummary(report),
            "a.txt is damaged in the backup: it does not hold what was backed up. It was written "
            "all the same as E:\\Out\\a (damaged).txt.");
  // Again: the first one stays, whatever the user made of it.
  report = s.Run({step});
  EXPECT_EQ(report.failures.at(0).path, "E:\\Out\\a (damaged) (2).txt");
  EXPECT_EQ(s.Content("E:\\Out\\a (damaged) (2).txt"), "a300@300");
  EXPECT_EQ(DamagedName("report.docx"), "report (damaged).docx");
}

}  // namespace
}  // namespace tv
