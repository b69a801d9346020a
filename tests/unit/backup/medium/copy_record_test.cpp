#include "backup/medium/copy_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/fake_file_system.h"
#include "backup/fake_record_store.h"
#include "backup/leave_out/leave_out.h"
#include "backup/pass/backup_walk.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using testing::FakeFileSystem;
using testing::FakeRecordStore;
using testing::FirstFormat;
using ::testing::IsEmpty;
using testing::RecordingProgress;

constexpr const char* kBackup = "B:\\bk";
constexpr int64_t kStart = testing::kRecordStart;

CopyRecord SampleRecord() {
  CopyRecord record;
  record.scope = {7, 42, "b:\\bk", true, {2 * kTicksPerSecond, true, true, -kTicksPerHour}};
  record.passId = "1f2e3d";
  record.verifiedSince = kStart;
  record.folders["c\\docs"] = {{"a.txt", {100, 1}}, {"\xc3\xa9t\xc3\xa9.txt", {-5, 1ull << 40}}};
  record.folders["c\\docs\\empty"] = {};
  record.Spell("c\\docs", "c\\docs", "C\\Docs");
  record.Spell(CopyRecord::SpellingKey("c\\docs", "a.txt"), "a.txt", "A.txt");
  record.listAgain.insert("c\\docs\\empty");
  record.contents["c\\docs"] = {{"a.txt", {{100, 1}, {1, 2}, kStart - 5}},
                                {"gone.txt", {{50, 3}, {0xffffffffffffffffull, 0}}}};
  return record;
}

void ExpectSame(const CopyRecord& a, const CopyRecord& b) {
  EXPECT_EQ(a.scope, b.scope);
  EXPECT_EQ(a.passId, b.passId);
  EXPECT_EQ(a.verifiedSince, b.verifiedSince);
  EXPECT_EQ(a.folders, b.folders);
  EXPECT_EQ(a.spelled, b.spelled);
  EXPECT_EQ(a.listAgain, b.listAgain);
  EXPECT_EQ(a.contents, b.contents);
}

TEST(CopyRecordFormat, ARecordReadsBackAsWritten) {
  CopyRecord record = SampleRecord();
  std::optional<CopyRecord> read = ParseCopyRecord(SerializeCopyRecord(record));
  ASSERT_TRUE(read);
  ExpectSame(*read, record);
  // An empty record too.
  read = ParseCopyRecord(SerializeCopyRecord(CopyRecord{}));
  ASSERT_TRUE(read);
  EXPECT_THAT(read->folders, IsEmpty());
}

// Bytes of the current format under an older header, without the count and sum the current one
// ends with, summed as the older formats were.
std::string AsOlderFormat(std::string_view magic, const std::string& bytes) {
  std::string older = std::string(magic) + bytes.substr(8, bytes.size() - 8 - 16);
  uint64_t sum = HashBytes(older);
  for (int i = 0; i < 8; ++i) older.push_back(static_cast<char>(sum >> (8 * i)));
  return older;
}

// Whatever happened to the file, only a whole record is read: anything else is none, and costs
// one full listing.
TEST(CopyRecordFormat, AnythingButAWholeRecordIsNone) {
  const std::string whole = SerializeCopyRecord(SampleRecord());
  for (size_t size = 0; size < whole.size(); ++size)
    EXPECT_FALSE(ParseCopyRecord(whole.substr(0, size))) << "cut to " << size << " bytes";
  for (size_t at = 0; at < whole.size(); ++at) {
    std::string damaged = whole;
    damaged[at] ^= 0x10;
    EXPECT_FALSE(ParseCopyRecord(damaged)) << "byte " << at << " changed";
  }
  EXPECT_FALSE(ParseCopyRecord(whole + "x"));
  std::string otherFormat = whole;
  otherFormat[7] = '9';
  EXPECT_FALSE(ParseCopyRecord(otherFormat));
  EXPECT_FALSE(ParseCopyRecord(std::string(4096, '\0')));
}

// The second format: this one without the copies' contents.
TEST(CopyRecordFormat, ARecordFromBeforeContentsWereKeptLoadsWithNone) {
  CopyRecord record = SampleRecord();
  record.contents.clear();
  std::string bytes = SerializeCopyRecord(record);
  std::string older = AsOlderFormat("TVCOPYR2", bytes);  // no count
  std::optional<CopyRecord> read = ParseCopyRecord(older);
  ASSERT_TRUE(read);
  ExpectSame(*read, record);
}

// The third format: this one without when each copy was made.
TEST(CopyRecordFormat, ARecordFromBeforeCopiesWereDatedLoadsUndated) {
  CopyRecord record = SampleRecord();
  record.contents = {{"c\\docs", {{"a.txt", {{100, 1}, {1, 2}, kStart}}}}};
  std::string bytes = SerializeCopyRecord(record);
  std::string older = AsOlderFormat("TVCOPYR3", bytes);  // no time
  std::optional<CopyRecord> read = ParseCopyRecord(older);
  ASSERT_TRUE(read);
  record.contents["c\\docs"]["a.txt"].made = 0;
  ExpectSame(*read, record);
}

TEST(CopyRecordFormat, ARecordOfTheFirstFormatStillLoads) {
  CopyRecord record = SampleRecord();
  record.spelled.clear();
  record.listAgain.clear();
  record.contents.clear();
  record.scope.medium.offset = 0;  // not kept then
  std::optional<CopyRecord> read = ParseCopyRecord(FirstFormat(record));
  ASSERT_TRUE(read);
  ExpectSame(*read, record);
  EXPECT_EQ(read->NameAsWritten("c\\docs", "a.txt"), "a.txt");
}

TEST(CopyRecordFormat, NamesAreKeptAsWrittenAndFoundFolded) {
  std::optional<CopyRecord> read = ParseCopyRecord(SerializeCopyRecord(SampleRecord()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->FolderAsWritten("c\\docs"), "C\\Docs");
  EXPECT_EQ(read->NameAsWritten("c\\docs", "a.txt"), "A.txt");
  EXPECT_EQ(read->FolderAsWritten("c\\docs\\empty"), "c\\docs\\empty");
  EXPECT_TRUE(read->folders.at("c\\docs").contains("a.txt"));
}

TEST(CopyRecordFormat, TheMarkerIsPassedOverAndNeverTakenForALeftover) {
  EXPECT_TRUE(
      LeaveOut().LeavesOut(std::string("D:\\") + std::string(kPassMarkerName), false, true, false));
  EXPECT_TRUE(IsTemporaryFileName(kPassMarkerName));
  EXPECT_FALSE(TemporaryFileWriter(kPassMarkerName));
}

TEST(JudgeRecord, TrustedOnlyForItsFolderAndRulesWhileTheMarkerMatchesForADay) {
  const CopyRecord record = SampleRecord();
  const CopyRecordScope& scope = record.scope;
  auto with = [&](auto change) {
    CopyRecordScope other = scope;
    change(other);
    return other;
  };
  struct Case {
    const char* what;
    std::optional<CopyRecord> record;
    CopyRecordScope scope;
    std::optional<std::string> marker;
    int64_t now;
    RecordTrust expected;
  };
  const Case cases[] = {
      {"matching", record, scope, "1f2e3d", kStart + kTicksPerHour, RecordTrust::Trusted},
      {"just written", record, scope, "1f2e3d", kStart, RecordTrust::Trusted},
      {"no record", std::nullopt, scope, "1f2e3d", kStart, RecordTrust::None},
      {"another volume", record, with([](auto& s) { s.volume = 8; }), "1f2e3d", kStart,
       RecordTrust::OtherScope},
      {"another folder there", record, with([](auto& s) { s.index = 43; }), "1f2e3d", kStart,
       RecordTrust::OtherScope},
      {"another path", record, with([](auto& s) { s.folder = "b:\\other"; }), "1f2e3d", kStart,
       RecordTrust::OtherScope},
      {"versions switched", record, with([](auto& s) { s.keepVersions = false; }), "1f2e3d", kStart,
       RecordTrust::OtherScope},
      {"other time rules", record, with([](auto& s) { s.medium.resolution = 1; }), "1f2e3d", kStart,
       RecordTrust::OtherScope},
      {"no marker", record, scope, std::nullopt, kStart, RecordTrust::MarkerDiffers},
      {"another pass's marker", record, scope, "99", kStart, RecordTrust::MarkerDiffers},
      {"a day old", record, scope, "1f2e3d", kStart + kTicksPerDay, RecordTrust::TooOld},
      {"clock set back", record, scope, "1f2e3d", kStart - 1, RecordTrust::TooOld},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JudgeRecord(c.record, c.scope, c.marker, c.now), c.expected) << c.what;
  CopyRecord noId = record;
  noId.passId.clear();
  EXPECT_EQ(JudgeRecord(noId, scope, "", kStart), RecordTrust::MarkerDiffers);
}

class CopyRecordWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.AddFolder(kBackup);
    fs.AddFolder("C:\\Docs");
    fs.AddFolder("C:\\Docs\\Sub");
    fs.AddFolder("C:\\Docs\\Sub\\Empty");
    fs.AddFile("C:\\Docs\\a.txt", 100, "a");
    fs.AddFile("C:\\Docs\\b.txt", 100, "b");
    fs.AddFile("C:\\Docs\\Sub\\c.txt", 100, "c");
    fs.AddFile("C:\\Docs\\desktop.ini", 100, "system");
    fs.MarkSystem("C:\\Docs\\desktop.ini");  // left out: it must not keep the folder uncovered
  }
  PassReport Pass(std::vector<PassTarget> targets = {{"C:\\Docs", true}}) {
    fs.copied.clear();
    fs.listedFolders.clear();
    PassRecord record(store);
    BackupWalk walk(fs, progress);
    walk.UseRecord(&record);
    walk.KeepVersions(keepVersions);
    PassReport report = walk.RunTargets(targets, kBackup);
    trust = record.trust();
    return report;
  }
  // The first pass copies, the second lists the folders copied into: from then on the record
  // covers every folder.
  void SteadyState() {
    Pass();
    Pass();
    ASSERT_EQ(trust, RecordTrust::Trusted);
  }
  std::vector<std::string> BackupListings() const {
    std::vector<std::string> out;
    for (const auto& folder : fs.listedFolders)
      if (folder.starts_with(kBackup)) out.push_back(folder);
    return out;
  }

  FakeFileSystem fs;
  FakeRecordStore store;
  RecordingProgress progress;
  bool keepVersions = false;
  RecordTrust trust = RecordTrust::None;
};

TEST_F(CopyRecordWalkTest, MatchingSourcesAreNotListedOnTheBackupSide) {
  EXPECT_EQ(Pass().filesCopied, 3);
  EXPECT_EQ(trust, RecordTrust::None);  // nothing there yet
  EXPECT_EQ(store.markerWrites, 1);
  // The folders copied into are listed once more, for anything the medium left behind.
  EXPECT_EQ(Pass().filesCopied, 0);
  EXPECT_EQ(trust, RecordTrust::Trusted);
  EXPECT_THAT(BackupListings(), ElementsAre("B:\\bk\\C\\Docs", "B:\\bk\\C\\Docs\\Sub"));

  int saves = store.saves, marks = store.markerWrites, creations = fs.folderCreations;
  PassReport report = Pass();
  EXPECT_EQ(trust, RecordTrust::Trusted);
  EXPECT_THAT(BackupListings(), IsEmpty());
  EXPECT_THAT(fs.listedFolders, ElementsAre("C:\\Docs", "C:\\Docs\\Sub", "C:\\Docs\\Sub\\Empty"));
  EXPECT_EQ(report.filesCopied, 0);
  EXPECT_EQ(report.filesSeen, 3);
  EXPECT_EQ(report.leftOut, 1);
  EXPECT_THAT(report.failures, IsEmpty());
  // Nothing written anywhere, and no folder made.
  EXPECT_EQ(store.saves, saves);
  EXPECT_EQ(store.markerWrites, marks);
  EXPECT_EQ(fs.folderCreations, creations);

  // A new folder is the only one whose copies are looked at.
  fs.AddFolder("C:\\Docs\\Sub\\New");
  fs.AddFile("C:\\Docs\\Sub\\New\\n.txt", 100);
  EXPECT_THAT(Pass().filesCopied, 1);
  EXPECT_THAT(BackupListings(), ElementsAre("B:\\bk\\C\\Docs\\Sub\\New"));
}

// What a pass copied stays in its record, under the names as written, for the Restore window;
// the next pass still lists those folders.
TEST_F(CopyRecordWalkTest, TheFoldersCopiedIntoKeepTheirCopiesAsWritten) {
  fs.AddFile("C:\\Docs\\Sub\\Report.TXT", 100, "r");
  Pass();
  std::optional<CopyRecord> stored = ParseCopyRecord(store.record.value_or(""));
  ASSERT_TRUE(stored);
  EXPECT_THAT(stored->listAgain, ::testing::UnorderedElementsAre("c\\docs", "c\\docs\\sub"));
  const RecordedFolder& sub = stored->folders.at("c\\docs\\sub");
  EXPECT_TRUE(sub.contains("c.txt"));
  EXPECT_TRUE(sub.contains("report.txt"));
  EXPECT_EQ(stored->FolderAsWritten("c\\docs\\sub"), "C\\Docs\\Sub");
  EXPECT_EQ(stored->NameAsWritten("c\\docs\\sub", "report.txt"), "Report.TXT");

  Pass();
  EXPECT_THAT(BackupListings(), ElementsAre("B:\\bk\\C\\Docs", "B:\\bk\\C\\Docs\\Sub"));
  stored = ParseCopyRecord(store.record.value_or(""));
  ASSERT_TRUE(stored);
  EXPECT_THAT(stored->listAgain, IsEmpty());
  EXPECT_EQ(stored->NameAsWritten("c\\docs\\sub", "report.txt"), "Report.TXT");
}

// Every edit a plain comparison would copy is copied, and only its folder's copies are listed.
// Where the medium keeps no times, the copy's own time says nothing: the stamp each copy was made
// from decides, so an edit that keeps the size is copied, also right after a pass that copied
// into that folder, and also when the record is not trusted.
TEST_F(CopyRecordWalkTest, OnAMediumThatKeepsNoTimesASameSizeEditIsCopied) {
  fs.medium = {2 * kTicksPerSecond, false, false};
  struct Case {
    const char* name;
    bool steady;       // passes enough for a trusted record first
    bool otherMarker;  // another computer's pass wrote there since
  } cases[] = {{"after the first pass", false, false},
               {"with a trusted record", true, false},
               {"with a record not trusted", true, true}};
  for (const auto& c : cases) {
    store = {};
    fs.AddFile("C:\\Docs\\a.txt", 100, "a");
    Pass();
    if (c.steady) Pass();
    if (c.otherMarker) store.marker = "another";
    fs.AddFile("C:\\Docs\\a.txt", 200, "A");  // saved again, same size
    EXPECT_EQ(Pass().filesCopied, 1) << c.name;
    EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\a.txt")->content, "A") << c.name;
    EXPECT_EQ(Pass().filesCopied, 0) << c.name;  // and copied once, not again and again
  }
}

// The probe that learns the medium's times costs round trips to the backup drive on every pass:
// it is kept with the record and asked again only where the record is not trusted.
TEST_F(CopyRecordWalkTest, TheMediumIsLearnedOnceAndAgainWhenTheRecordIsNotTrusted) {
  Pass();
  EXPECT_EQ(fs.probes, 1);
  Pass();
  Pass();
  EXPECT_EQ(trust, RecordTrust::Trusted);
  EXPECT_EQ(fs.probes, 1);
  store.marker = "another computer's pass";
  Pass();
  EXPECT_EQ(fs.probes, 2);
  store.now += kRecordLifetime;
  Pass();
  EXPECT_EQ(fs.probes, 3);
  keepVersions = true;  // other rules
  Pass();
  EXPECT_EQ(fs.probes, 4);
}

TEST_F(CopyRecordWalkTest, AnEditBetweenPassesIsCopied) {
  struct Case {
    const char* what;
    int64_t modified;
    const char* content;
    bool versions;
    int64_t resolution;  // of the backup medium's times
  };
  const Case cases[] = {
      {"saved later, same size", 200, "A", false, 1},
      {"within the medium's 2 s, other size", 100, "aa", false, 2 * kTicksPerSecond},
      {"an older version put back, versions kept", 50, "0", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs = FakeFileSystem();
    store = FakeRecordStore();
    SetUp();
    keepVersions = c.versions;
    fs.medium.resolution = c.resolution;
    SteadyState();
    fs.AddFile("C:\\Docs\\a.txt", c.modified, c.content);
    EXPECT_EQ(Pass().filesCopied, 1);
    EXPECT_THAT(fs.copied, ElementsAre("C:\\Docs\\a.txt"));
    EXPECT_THAT(BackupListings(), ElementsAre("B:\\bk\\C\\Docs"));
    EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\a.txt")->content, c.content);
    EXPECT_EQ(Pass().filesCopied, 0);
  }
}

// A record that cannot be trusted costs one listing of every copy folder, never a missed copy.
TEST_F(CopyRecordWalkTest, ARecordNotTrustedCostsOneFullListing) {
  struct Case {
    const char* what;
    std::function<void(FakeRecordStore&, bool& versions)> change;
    RecordTrust trust;
  };
  const Case cases[] = {
      {"lost", [](auto& s, bool&) { s.record.reset(); }, RecordTrust::None},
      {"damaged", [](auto& s, bool&) { (*s.record)[20] ^= 1; }, RecordTrust::None},
      {"cut short", [](auto& s, bool&) { s.record->resize(s.record->size() / 2); },
       RecordTrust::None},
      {"another folder's",
       [](auto& s, bool&) {
         CopyRecord other = *ParseCopyRecord(*s.record);
         other.scope.folder = "e:\\elsewhere";
         s.record = SerializeCopyRecord(other);
       },
       RecordTrust::OtherScope},
      {"versions switched on", [](auto&, bool& versions) { versions = true; },
       RecordTrust::OtherScope},
      {"a day old", [](auto& s, bool&) { s.now += kTicksPerDay; }, RecordTrust::TooOld},
      {"another pass wrote there", [](auto& s, bool&) { s.marker = "elsewhere"; },
       RecordTrust::MarkerDiffers},
      {"marker removed", [](auto& s, bool&) { s.marker.reset(); }, RecordTrust::MarkerDiffers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs = FakeFileSystem();
    store = FakeRecordStore();
    keepVersions = false;
    SetUp();
    SteadyState();
    // Changed behind the record's back: the copy is outdated while its source still matches.
    fs.AddFile("B:\\bk\\C\\Docs\\Sub\\c.txt", 50, "stale");
    c.change(store, keepVersions);
    EXPECT_EQ(Pass().filesCopied, 1);
    EXPECT_EQ(trust, c.trust);
    EXPECT_THAT(BackupListings(), ElementsAre("B:\\bk\\C\\Docs", "B:\\bk\\C\\Docs\\Sub",
                                              "B:\\bk\\C\\Docs\\Sub\\Empty"));
    EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\Sub\\c.txt")->content, "c");
    Pass();
    EXPECT_EQ(trust, RecordTrust::Trusted);
  }
}

// Killed after a copy was placed and before the record was written: the next pass lists the
// copies again. Without that, the version put back below would match the old record and be
// missed, its copy still holding the newer one.
TEST_F(CopyRecordWalkTest, ACrashBetweenACopyAndTheRecordCostsAListingNeverAMiss) {
  for (bool refuseForget : {false, true}) {
    SCOPED_TRACE(refuseForget ? "the record could not be removed" : "the record removed");
    fs = FakeFileSystem();
    store = FakeRecordStore();
    SetUp();
    keepVersions = true;
    SteadyState();
    fs.AddFile("C:\\Docs\\a.txt", 200, "A");
    store.refuseForget = refuseForget;
    fs.beforeCopy = [this] { store.dead = true; };
    EXPECT_EQ(Pass().filesCopied, 1);
    fs.beforeCopy = nullptr;
    store.dead = false;
    store.refuseForget = false;

    fs.AddFile("C:\\Docs\\a.txt", 100, "a");  // the earlier version restored, with its time
    EXPECT_EQ(Pass().filesCopied, 1);
    EXPECT_NE(trust, RecordTrust::Trusted);
    EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\a.txt")->content, "a");
  }
}

TEST_F(CopyRecordWalkTest, AFailedCopyIsNotRecordedAndIsTriedAgain) {
  SteadyState();
  fs.AddFile("C:\\Docs\\a.txt", 200, "A");
  fs.FailCopiesOf("C:\\Docs\\a.txt");
  EXPECT_EQ(Pass().failures.size(), 1u);
  EXPECT_EQ(Pass().failures.size(), 1u);
  EXPECT_THAT(BackupListings(), ElementsAre("B:\\bk\\C\\Docs"));
  fs.HealCopiesOf("C:\\Docs\\a.txt");
  EXPECT_EQ(Pass().filesCopied, 1);
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\a.txt")->content, "A");
}

// A pass of one folder where a change was seen keeps what the record knows of the others.
TEST_F(CopyRecordWalkTest, APassOfOneFolderKeepsTheRestOfTheRecord) {
  SteadyState();
  fs.AddFile("C:\\Docs\\Sub\\c.txt", 200, "C");
  EXPECT_EQ(Pass({{"C:\\Docs\\Sub", false}}).filesCopied, 1);
  EXPECT_EQ(Pass().filesCopied, 0);
  EXPECT_THAT(BackupListings(), ElementsAre("B:\\bk\\C\\Docs\\Sub"));
  Pass();
  EXPECT_THAT(BackupListings(), IsEmpty());
}

TEST_F(CopyRecordWalkTest, WhatAnotherPassWroteMeanwhileIsNotTakenIn) {
  SteadyState();
  fs.AddFile("C:\\Docs\\a.txt", 200, "A");
  // Another computer's pass ends while this one copies.
  fs.beforeCopy = [this] { store.marker = "another computer"; };
  EXPECT_EQ(Pass().filesCopied, 1);
  EXPECT_FALSE(store.record);
  fs.beforeCopy = nullptr;
  Pass();
  EXPECT_EQ(trust, RecordTrust::None);
  EXPECT_EQ(BackupListings().size(), 3u);
}

TEST_F(CopyRecordWalkTest, ABackupFolderGoneInMidPassStoresNothing) {
  SteadyState();
  fs.AddFile("C:\\Docs\\a.txt", 200, "A");
  int saves = store.saves;
  fs.beforeCopy = [this] { fs.Remove(kBackup); };
  PassReport report = Pass();
  EXPECT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(store.saves, saves);
  EXPECT_FALSE(store.record);  // dropped before the copy was tried
}

// What each copy holds is recorded as it is made, kept while the stamps' trust comes and goes, and
// goes with a replaced copy into the versions record.
TEST_F(CopyRecordWalkTest, EachCopysContentIsRecordedAndCarriedOn) {
  auto contents = [this] { return ParseCopyRecord(*store.record)->contents; };
  Pass();
  // With when the pass made each copy.
  EXPECT_EQ(contents()["c\\docs"]["a.txt"], (RecordedContent{{100, 1}, HashOf("a"), kStart}));
  EXPECT_EQ(contents()["c\\docs\\sub"]["c.txt"], (RecordedContent{{100, 1}, HashOf("c"), kStart}));
  // A record no longer trusted for its stamps (a day old) still knows what the copies hold.
  store.now += kTicksPerDay;
  Pass();
  EXPECT_EQ(trust, RecordTrust::TooOld);
  EXPECT_EQ(contents()["c\\docs"]["b.txt"], (RecordedContent{{100, 1}, HashOf("b"), kStart}));
  // A copy whose source is gone keeps its entry.
  fs.Remove("C:\\Docs\\b.txt");
  Pass();
  EXPECT_EQ(contents()["c\\docs"].count("b.txt"), 1u);

  keepVersions = true;
  fs.versionsKeptAt = kStart;
  Pass();
  fs.AddFile("C:\\Docs\\a.txt", 200, "AA");
  EXPECT_EQ(Pass().filesCopied, 1);
  EXPECT_EQ(contents()["c\\docs"]["a.txt"], (RecordedContent{{200, 2}, HashOf("AA"), store.now}));
  ASSERT_EQ(fs.versions.size(), 1u);
  std::string versionsRecord =
      fs.Find(JoinPath(ParentOf(fs.versions[0]), kVersionRecordName))->content;
  EXPECT_EQ(ReadVersionHashes(versionsRecord),
            (VersionHashes{{FoldCase(NameOf(fs.versions[0])), HashOf("a")}}));
}

}  // namespace
}  // namespace tv
