/*
 * Tests the verification of a backup in two layers: the decision table that turns what is known of
 * one copy into a verdict, and whole runs over a fake file system. The fixture makes a backup with
 * a real BackupWalk whose copy record lives in MemoryRecords. It then damages, removes or changes
 * files and runs RunVerify through FakeVerifyFiles. Each Verify call parses the stored record and
 * stores it again afterwards, so later passes and checks see what the check changed. Exit codes,
 * log lines and notices are checked from reports made by runs and reports built by hand.
 */
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/fake_file_system.h"
#include "backup/medium/copy_record.h"
#include "backup/pass/backup_walk.h"
#include "backup/verify/verify_decision.h"
#include "backup/verify/verify_run.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using testing::FakeFileSystem;
using ::testing::IsEmpty;
using testing::RecordingProgress;

const MediumTimes kNtfs{1, true, false};
// kStamp and kLater differ only in their first field. In the table a source at kLater counts as
// changed since its copy was made, and a source at kStamp as still the one the copy was made from.
const ContentHash kMade = HashOf("made");
const ContentHash kOther = HashOf("other");
const FileStamp kStamp{100, 4};
const FileStamp kLater{200, 4};

// Read across the rows, the source's content is needed only where the source's stamp still equals
// kStamp and the copy is damaged, has no recorded hash, or contents are compared; a source that
// changed or went is never read.
TEST(VerifyDecision, EachCopyByTheTable) {
  struct Case {
    const char* what;
    CopyFacts facts;
    bool needsSource;
    CopyVerdict verdict;
  };
  // Every copy here has the stamp kStamp. An empty copy means it could not be read, an empty
  // recorded means made before hashes, an empty source means gone, and an empty sourceContent
  // means not read or unreadable.
  auto facts = [](std::optional<ContentHash> copy, std::optional<RecordedContent> recorded,
                  std::optional<FileStamp> source, std::optional<ContentHash> sourceContent,
                  bool full = false) {
    CopyFacts f;
    f.copyStamp = kStamp;
    f.copyContent = copy;
    f.recorded = recorded;
    f.source = source;
    f.sourceContent = sourceContent;
    f.compareContents = full;
    return f;
  };
  // What the pass recorded for the copy: the stamp kStamp and the hash of "made".
  const RecordedContent made{kStamp, kMade};
  const Case cases[] = {
      {"intact", facts(kMade, made, kStamp, {}), false, CopyVerdict::Intact},
      {"intact, source changed since", facts(kMade, made, kLater, {}), false, CopyVerdict::Intact},
      {"damaged, source as it was made from", facts(kOther, made, kStamp, kMade), true,
       CopyVerdict::Repair},
      {"damaged, source changed", facts(kOther, made, kLater, {}), false, CopyVerdict::Damaged},
      {"damaged, source gone", facts(kOther, made, {}, {}), false, CopyVerdict::Damaged},
      {"damaged, source's content changed under its stamp", facts(kOther, made, kStamp, kOther),
       true, CopyVerdict::Damaged},
      {"damaged, source unreadable", facts(kOther, made, kStamp, {}), true, CopyVerdict::Damaged},
      {"unreadable", facts({}, made, kStamp, {}), false, CopyVerdict::Unreadable},
      {"made before hashes, source holds its bytes", facts(kMade, {}, kStamp, kMade), true,
       CopyVerdict::RecordHash},
      {"made before hashes, source's bytes differ", facts(kMade, {}, kStamp, kOther), true,
       CopyVerdict::BackUpAgain},
      {"made before hashes, source changed", facts(kMade, {}, kLater, {}), false,
       CopyVerdict::Unchecked},
      {"made before hashes, source gone", facts(kMade, {}, {}, {}), false, CopyVerdict::Unchecked},
      {"compare contents, same", facts(kMade, made, kStamp, kMade, true), true,
       CopyVerdict::Intact},
      {"compare contents, changed under its stamp", facts(kMade, made, kStamp, kOther, true), true,
       CopyVerdict::BackUpAgain},
      {"compare contents, source locked", facts(kMade, made, kStamp, {}, true), true,
       CopyVerdict::Intact},
      {"compare contents, source newer: a pass's job", facts(kMade, made, kLater, {}, true), false,
       CopyVerdict::Intact},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NeedsSource(c.facts, kNtfs), c.needsSource) << c.what;
    EXPECT_EQ(DecideCopy(c.facts, kNtfs), c.verdict) << c.what;
  }
  // Only copyThere is cleared here: the recorded content alone makes the verdict Missing, with no
  // source to read.
  CopyFacts missing;
  missing.copyThere = false;
  missing.recorded = made;
  EXPECT_FALSE(NeedsSource(missing, kNtfs));
  EXPECT_EQ(DecideCopy(missing, kNtfs), CopyVerdict::Missing);
}

// The outcomes fix the roles. With nothing in the first argument the version is Unchecked whatever
// the second holds, and with nothing in the second it is Unreadable; equal hashes give Intact and
// different ones Damaged.
TEST(VerifyDecision, AVersionHoldsWhatWasRecordedOrIsDamaged) {
  EXPECT_EQ(DecideVersion(kMade, kMade), CopyVerdict::Intact);
  EXPECT_EQ(DecideVersion(kMade, kOther), CopyVerdict::Damaged);
  EXPECT_EQ(DecideVersion(std::nullopt, kOther), CopyVerdict::Unchecked);
  EXPECT_EQ(DecideVersion(kMade, std::nullopt), CopyVerdict::Unreadable);
}

// The first folder below the backup folder names where a copy came from: "C" gives "C:\\", while
// "nas\\share" gives the network path. A file lying straight in the backup folder has no source.
TEST(VerifyRun, TheSourceOfACopy) {
  EXPECT_EQ(SourceOfCopy("B:\\bk", "B:\\bk\\C\\Docs\\a.txt"), "C:\\Docs\\a.txt");
  EXPECT_EQ(SourceOfCopy("B:\\bk", "B:\\bk\\nas\\share\\a.txt"), "\\\\nas\\share\\a.txt");
  EXPECT_EQ(SourceOfCopy("B:\\bk", "B:\\bk\\~tv pass.tmp"), std::nullopt);
}

// The fake file system read as a verification reads.
class FakeVerifyFiles : public VerifyFiles {
 public:
  // Keeps only a reference, so the FakeFileSystem must outlive it; each test makes it from the
  // fixture's fs, which lasts the whole run.
  explicit FakeVerifyFiles(FakeFileSystem& fs) : fs_(fs) {}
  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override {
    return fs_.List(folder, entries);
  }
  // The stop callback is ignored, so the whole content is hashed at once; a path not found sets
  // error to testing::kPathNotFound and returns nothing.
  std::optional<ContentHash> ReadContent(const std::string& path, const std::function<bool()>&,
                                         uint32_t& error, uint64_t& bytes) override {
    const auto* node = fs_.Find(path);
    if (!node) {
      error = testing::kPathNotFound;
      return std::nullopt;
    }
    // Adds to bytes rather than setting it, so a run's bytesRead sums its reads: two one-byte
    // copies give 2.
    bytes += node->content.size();
    return HashOf(node->content);
  }
  std::optional<FileStamp> Stamp(const std::string& path) override {
    const auto* node = fs_.Find(path);
    if (!node) return std::nullopt;
    return node->stamp;
  }
  std::optional<std::string> ReadText(const std::string& path) override {
    const auto* node = fs_.Find(path);
    if (!node) return std::nullopt;
    return node->content;
  }
  // Repairs and backing up again go through here into FakeFileSystem::CopyFileKeepingContent,
  // which fills content and, as the tests below show, may keep the replaced copy as a version.
  FsResult CopyAgain(const std::string& source, const std::string& target,
                     const std::string& versionFolder, const std::optional<ContentHash>& replaced,
                     std::optional<ContentHash>& content) override {
    return fs_.CopyFileKeepingContent(source, target, versionFolder, replaced, content);
  }

 private:
  FakeFileSystem& fs_;
};

// One record and one marker for every scope, so every pass and check in a test shares them.
class MemoryRecords : public CopyRecordStore {
 public:
  std::optional<std::string> record, marker;
  std::optional<std::string> Load(const CopyRecordScope&) override { return record; }
  bool Save(const CopyRecordScope&, std::string_view bytes) override {
    record = std::string(bytes);
    return true;
  }
  bool Forget(const CopyRecordScope&) override {
    record.reset();
    return true;
  }
  std::optional<std::string> ReadMarker(const std::string&) override { return marker; }
  bool WriteMarker(const std::string&, std::string_view id) override {
    marker = std::string(id);
    return true;
  }
  // Each call gives a new id: p1, p2 and so on.
  std::string NewPassId() override { return "p" + std::to_string(++ids_); }
  // A fixed clock: every pass dates its copies at this value, which the repair test compares made
  // times against.
  int64_t Now() override { return 134'000'000'000'000'000; }

 private:
  int ids_ = 0;
};

class VerifyRunTest : public ::testing::Test {
 protected:
  // Two one-byte sources, both with the stamp 100, and an empty backup folder; each test runs Pass
  // before anything that reads records.record.
  void SetUp() override {
    fs.AddFolder("B:\\bk");
    fs.AddFolder("C:\\Docs");
    fs.AddFile("C:\\Docs\\a.txt", 100, "a");
    fs.AddFile("C:\\Docs\\b.txt", 100, "b");
    fs.versionsKeptAt = 1;
  }
  // Each call builds a new PassRecord over the same store, so the record carries over from pass to
  // pass.
  PassReport Pass() {
    PassRecord record(records);
    BackupWalk walk(fs, progress);
    walk.UseRecord(&record);
    walk.KeepVersions(true);
    return walk.RunTargets({{"C:\\Docs", true}}, "B:\\bk");
  }
  // records.record must hold a record, so Pass must have run first. The clock always returns 0, so
  // no time limit ends the run; now is passed as the request's time, which dates copies made
  // again.
  VerifyReport Verify(bool full = false, int64_t now = 0) {
    CopyRecord record = *ParseCopyRecord(*records.record);
    FakeVerifyFiles files(fs);
    VerifyRequest request{"B:\\bk", full, kNtfs, [] { return 0.0; }};
    request.now = now;
    VerifyReport report = RunVerify(files, request, record, progress);
    records.record = SerializeCopyRecord(record);
    return report;
  }
  // Reduced to (verdict, path) pairs so ElementsAre can match them in order.
  std::vector<std::pair<CopyVerdict, std::string>> Findings(const VerifyReport& report) {
    std::vector<std::pair<CopyVerdict, std::string>> out;
    for (const auto& f : report.findings) out.emplace_back(f.verdict, f.path);
    return out;
  }

  FakeFileSystem fs;
  MemoryRecords records;
  RecordingProgress progress;
};

TEST_F(VerifyRunTest, AnIntactBackupIsAllGood) {
  Pass();
  VerifyReport report = Verify();
  EXPECT_THAT(report.findings, IsEmpty());
  EXPECT_EQ(report.copiesChecked, 2);
  // Two one-byte copies, each read once.
  EXPECT_EQ(report.bytesRead, 2u);
  EXPECT_EQ(VerifyExitCode(report), 0);
}

TEST_F(VerifyRunTest, ADamagedCopyWithItsSourceUnchangedIsRepairedAndNotKept) {
  Pass();
  fs.AddFile("B:\\bk\\C\\Docs\\a.txt", 100, "x");  // a flipped byte, size and time kept
  // A time after the pass's, so a copy made again can be told apart from one the pass made.
  const int64_t repairedAt = records.Now() + 1'000'000;
  VerifyReport report = Verify(false, repairedAt);
  EXPECT_THAT(Findings(report),
              ElementsAre(std::pair(CopyVerdict::Repair, "B:\\bk\\C\\Docs\\a.txt")));
  EXPECT_EQ(VerifyExitCode(report), 1);
  // The copy is made again from its unchanged source and, unlike a BackUpAgain, leaves no version
  // of the damaged bytes.
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\a.txt")->content, "a");
  EXPECT_THAT(fs.versions, IsEmpty());
  // The copy made again is dated as made then, for the Restore window's Backed up.
  std::map<std::string, int64_t> made;
  // Collects each file's made time from the record the check wrote back.
  CopyRecord after = *ParseCopyRecord(*records.record);
  for (const auto& [folder, contents] : after.contents)
    for (const auto& [name, content] : contents) made[name] = content.made;
  EXPECT_EQ(made["a.txt"], repairedAt);
  EXPECT_EQ(made["b.txt"], records.Now());
  // Once repaired, the next check finds nothing.
  EXPECT_THAT(Verify().findings, IsEmpty());
}

TEST_F(VerifyRunTest, ADamagedCopyWhoseSourceChangedOrWentIsToldAndKept) {
  Pass();
  fs.AddFile("B:\\bk\\C\\Docs\\a.txt", 100, "x");
  // a's source now has another stamp and b's is gone, so neither can be repaired; both copies keep
  // their damaged bytes.
  fs.AddFile("C:\\Docs\\a.txt", 300, "new");
  fs.AddFile("B:\\bk\\C\\Docs\\b.txt", 100, "y");
  fs.Remove("C:\\Docs\\b.txt");
  VerifyReport report = Verify();
  EXPECT_THAT(Findings(report),
              ElementsAre(std::pair(CopyVerdict::Damaged, "B:\\bk\\C\\Docs\\a.txt"),
                          std::pair(CopyVerdict::Damaged, "B:\\bk\\C\\Docs\\b.txt")));
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\a.txt")->content, "x");
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\b.txt")->content, "y");
}

TEST_F(VerifyRunTest, AMissingCopyIsToldAndTheNextPassMakesItAgain) {
  Pass();
  Pass();  // the record now vouches for the folder
  fs.Remove("B:\\bk\\C\\Docs\\a.txt");
  VerifyReport report = Verify();
  EXPECT_THAT(Findings(report),
              ElementsAre(std::pair(CopyVerdict::Missing, "B:\\bk\\C\\Docs\\a.txt")));
  // The next pass copies just that file again.
  EXPECT_EQ(Pass().filesCopied, 1);
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\a.txt")->content, "a");
  EXPECT_THAT(Verify().findings, IsEmpty());
}

TEST_F(VerifyRunTest, ADamagedVersionIsToldAndKept) {
  Pass();
  fs.AddFile("C:\\Docs\\a.txt", 200, "A");
  Pass();
  ASSERT_EQ(fs.versions.size(), 1u);
  EXPECT_THAT(Verify().findings, IsEmpty());
  // Overwriting the version keeps its stamp 100, so only its hash tells; it is reported, not
  // repaired.
  fs.AddFile(fs.versions[0], 100, "z");
  VerifyReport report = Verify();
  EXPECT_THAT(Findings(report), ElementsAre(std::pair(CopyVerdict::Damaged, fs.versions[0])));
  EXPECT_EQ(report.versionsChecked, 1);
  EXPECT_EQ(fs.Find(fs.versions[0])->content, "z");
}

TEST_F(VerifyRunTest, CopiesMadeBeforeHashesAreRecordedFromTheirSources) {
  Pass();
  CopyRecord record = *ParseCopyRecord(*records.record);
  // With no content recorded, both copies look made before hashes. a's unchanged source gives its
  // hash, while b's changed source leaves its copy unchecked, and neither is a finding.
  record.contents.clear();
  records.record = SerializeCopyRecord(record);
  fs.AddFile("C:\\Docs\\b.txt", 300, "bb");  // changed since: nothing to check b's copy against
  VerifyReport report = Verify();
  EXPECT_THAT(report.findings, IsEmpty());
  EXPECT_EQ(report.hashesRecorded, 1);
  EXPECT_EQ(report.unchecked, 1);
  // Recorded, a damage is found from then on.
  fs.AddFile("B:\\bk\\C\\Docs\\a.txt", 100, "x");
  // With a's hash now recorded, the damage is found and repaired.
  EXPECT_THAT(Findings(Verify()),
              ElementsAre(std::pair(CopyVerdict::Repair, "B:\\bk\\C\\Docs\\a.txt")));
}

TEST_F(VerifyRunTest, CompareContentsBacksUpASourceChangedUnderItsStamp) {
  Pass();
  fs.AddFile("C:\\Docs\\a.txt", 100, "A");  // same size, same time
  // Without compareContents the source is not read while its stamp matches, so the change goes
  // unseen.
  EXPECT_THAT(Verify().findings, IsEmpty());
  VerifyReport report = Verify(true);
  EXPECT_THAT(Findings(report),
              ElementsAre(std::pair(CopyVerdict::BackUpAgain, "B:\\bk\\C\\Docs\\a.txt")));
  // Both sources are read, and a is backed up again with its old bytes kept as a version.
  EXPECT_EQ(report.sourcesCompared, 2);
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\a.txt")->content, "A");
  ASSERT_EQ(fs.versions.size(), 1u);
  EXPECT_EQ(fs.Find(fs.versions[0])->content, "a");
  EXPECT_THAT(Verify(true).findings, IsEmpty());
}

TEST_F(VerifyRunTest, AMissingBackupFolderIsExitCodeTwo) {
  Pass();
  fs.Remove("B:\\bk");
  VerifyReport report = Verify();
  EXPECT_TRUE(report.backupFolderMissing);
  // Exit code 2 tells a missing backup folder apart from damage (1) and a stop (3).
  EXPECT_EQ(VerifyExitCode(report), 2);
}

TEST_F(VerifyRunTest, AStopEndsItBetweenFilesAndItIsNotAllGood) {
  Pass();
  progress.stopAfter = 0;
  VerifyReport report = Verify();
  EXPECT_TRUE(report.stopped);
  // Not 0, which says that everything was read; not 1, which says that damage was found.
  EXPECT_EQ(VerifyExitCode(report), 3);
  // A finding outranks the stop: with damage found the code is 1 even though the run stopped.
  report.findings.push_back({CopyVerdict::Damaged, "B:\\bk\\C\\Docs\\a.txt", 0, false});
  EXPECT_EQ(VerifyExitCode(report), 1);
}

TEST(VerifyTexts, ACancelledCheckTellsSoAndNeverAllGood) {
  VerifyReport report;
  report.copiesChecked = 5;
  report.stopped = report.cancelled = true;
  report.started = 100;
  report.finished = 101;
  std::string outcome = VerifyOutcomeText(report);
  EXPECT_EQ(outcome,
            "The check of the backup was cancelled before its end: 5 copies and 0 older versions "
            "read back, nothing wrong found in them.");
  std::vector<std::string> lines = VerifyLogLines(report, "today", nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::HasSubstr("cancelled before its end"));
  EXPECT_THAT(lines[0], ::testing::Not(::testing::HasSubstr("all good")));
  // Any finding adds the damage sentence after the cancellation.
  report.findings.push_back({CopyVerdict::Damaged, "B:\\bk\\C\\b.txt", 0, false});
  EXPECT_THAT(VerifyOutcomeText(report),
              ::testing::EndsWith("Checking the backup found 1 file damaged, which cannot be "
                                  "repaired. The log tells which."));
  // With neither flag nor any finding, the outcome is the all-good text.
  report.stopped = report.cancelled = false;
  report.findings.clear();
  EXPECT_EQ(VerifyOutcomeText(report), VerifyAllGoodText(report));
}

TEST_F(VerifyRunTest, ASliceReadsItsCopiesOnlyAndRepairsWhatIsDamaged) {
  fs.AddFile("C:\\Docs\\c.txt", 100, "c");
  Pass();
  fs.AddFile("B:\\bk\\C\\Docs\\b.txt", 100, "x");
  fs.AddFile("B:\\bk\\C\\Docs\\c.txt", 100, "y");  // outside the slice: not read
  fs.Remove("B:\\bk\\C\\Docs\\a.txt");
  CopyRecord record = *ParseCopyRecord(*records.record);
  std::vector<std::string> slice{"c\\docs\\a.txt", "c\\docs\\b.txt"};
  FakeVerifyFiles files(fs);
  // The slice names copies by their lower-case keys, as RecordedCopies gives them; 30 is its limit
  // in seconds.
  VerifyRequest request{"B:\\bk", false, kNtfs, [] { return 0.0; }, &slice, 30};
  VerifyReport report = RunVerify(files, request, record, progress);
  EXPECT_THAT(Findings(report),
              ElementsAre(std::pair(CopyVerdict::Missing, "B:\\bk\\C\\Docs\\a.txt"),
                          std::pair(CopyVerdict::Repair, "B:\\bk\\C\\Docs\\b.txt")));
  // sliceDone counts both slice entries, the missing one included, while copiesChecked counts only
  // b, the one read; a slice checks no versions.
  EXPECT_EQ(report.sliceDone, 2u);
  EXPECT_EQ(report.copiesChecked, 1);
  EXPECT_EQ(report.versionsChecked, 0);
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\b.txt")->content, "b");
  // c lies outside the slice and keeps its damage.
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\c.txt")->content, "y");
  EXPECT_FALSE(record.contents["c\\docs"].count("a.txt"));  // the next pass makes it again
}

TEST_F(VerifyRunTest, ASliceStartsNoCopyAfterItsSeconds) {
  for (char c = 'c'; c <= 'j'; ++c)
    fs.AddFile(std::string("C:\\Docs\\") + c + ".txt", 100, std::string(1, c));
  Pass();
  CopyRecord record = *ParseCopyRecord(*records.record);
  std::vector<std::string> slice;
  for (char c = 'a'; c <= 'j'; ++c) slice.push_back(std::string("c\\docs\\") + c + ".txt");
  // Each look at the clock a little later: 7 s a copy as the slice goes.
  double now = 0;
  FakeVerifyFiles files(fs);
  // Each look at the clock adds 3.5 s, so the 30 s run out after about four copies; the bounds
  // leave room for when the clock is read.
  VerifyRequest request{"B:\\bk", false, kNtfs, [&now] { return now += 3.5; }, &slice, 30};
  VerifyReport report = RunVerify(files, request, record, progress);
  EXPECT_GE(report.sliceDone, 3u);
  EXPECT_LE(report.sliceDone, 5u);
  EXPECT_EQ(report.copiesChecked, static_cast<int64_t>(report.sliceDone));
  // Running out of time ends the slice without counting as a stop.
  EXPECT_FALSE(report.stopped);
  EXPECT_THAT(report.findings, IsEmpty());
}

TEST(VerifyTexts, TheLogTellsTheCheckThenEachFindingByName) {
  VerifyReport report;
  // started 100 and finished 103 give "took 3 s"; the rate comes from seconds instead, 4,000,000
  // bytes in 2.
  report.started = 100;
  report.finished = 103;
  report.copiesChecked = 20;
  report.versionsChecked = 1;
  report.bytesRead = 4'000'000;
  report.seconds = 2;
  report.hashesRecorded = 2;
  report.findings = {{CopyVerdict::Repair, "B:\\bk\\C\\a.txt", 0, false},
                     {CopyVerdict::Damaged, "B:\\bk\\C\\b.txt", 0, false},
                     {CopyVerdict::Missing, "B:\\bk\\C\\c.txt", 0, false},
                     {CopyVerdict::Repair, "B:\\bk\\C\\d.txt", 5, true}};
  // Turns the error code into text for a finding that failed to copy again, as the last one, with
  // 5 and true, shows.
  auto error = [](uint32_t code) { return "error " + std::to_string(code); };
  EXPECT_THAT(
      VerifyLogLines(report, "today", error),
      ElementsAre("Verification started today, took 3 s: 20 copies and 1 older version checked (4 "
                  "MB, 2 MB/s), 2 recorded for the first time, 4 findings.",
                  "Repaired (damaged in the backup, copied again from its source): "
                  "B:\\bk\\C\\a.txt",
                  "Damaged, cannot be repaired: B:\\bk\\C\\b.txt",
                  "Missing from the backup folder (the next backup makes it again): "
                  "B:\\bk\\C\\c.txt",
                  "Damaged, could not be copied again from its source: B:\\bk\\C\\d.txt: error 5"));
  // b and d, the repair that failed, count together as 2 damaged beyond repair.
  EXPECT_EQ(VerifyNoticeText(report),
            "Checking the backup found 2 files damaged, which cannot be repaired; 1 damaged copy, "
            "repaired; 1 copy missing. The log tells which.");
  // A report with no findings gives no notice.
  EXPECT_EQ(VerifyNoticeText(VerifyReport{}), "");
}

}  // namespace
}  // namespace tv
