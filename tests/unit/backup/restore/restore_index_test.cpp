// The backup seen under its original paths: mapping, search, versions per file, deleted sources.
#include "backup/restore/restore_index.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>

#include "backup/fake_file_system.h"
#include "backup/fake_record_store.h"
#include "backup/pass/backup_walk.h"
#include "backup/versions/version_record.h"
#include "backup/versions/versions.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeFileSystem;

constexpr int64_t S = kTicksPerSecond;

// The file holding the version of `name` from `seconds` after 1601, in versions folder `folder`.
std::string Kept(const std::string& folder, const std::string& name, int64_t seconds) {
  return folder + "\\" + VersionFileName(name, seconds * S);
}

RestoreIndex Build(FakeFileSystem& fs, const std::string& backup,
                   std::vector<std::string> servers = {}) {
  testing::LockedFileSystem locked(fs);
  RestoreIndexSource source{backup, std::move(servers)};
  RestoreIndexResult result = BuildRestoreIndex(locked, source, 3);
  EXPECT_EQ(result.error, 0u);
  return std::move(result.index);
}

std::vector<std::string> OriginalPaths(const RestoreIndex& index) {
  std::vector<std::string> paths;
  for (IndexId id : index.FilesBelow(RestoreIndex::kRoot))
    paths.push_back(index.OriginalFilePath(id));
  return paths;
}

TEST(RestoreIndex, ShowsFilesUnderTheirOriginalPaths) {
  struct Case {
    std::string backup;
    std::vector<std::string> stored;  // files, below the backup folder
    std::vector<std::string> servers;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"B:\\bk",
       {"C\\Docs\\a.txt", "d\\x.txt", "srv\\share\\Work\\b.txt", "loose.txt"},
       {},
       {"C:\\Docs\\a.txt", "D:\\x.txt", "\\\\srv\\share\\Work\\b.txt"}},
      // A whole drive as the backup: its other folders are not mirrors, unless a listed server's.
      {"B:",
       {"C\\a.txt", "Photos\\p.jpg", "nas\\share\\n.txt"},
       {"NAS"},
       {"C:\\a.txt", "\\\\nas\\share\\n.txt"}},
      // The versions tree and copies being written are no files of their own.
      {"B:\\bk",
       {".Tessvale versions\\C\\Docs\\a (2026-12-13 080000 UTC).txt", "C\\Docs\\a.txt"},
       {},
       {"C:\\Docs\\a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backup);
    FakeFileSystem fs;
    fs.AddFolder(c.backup);
    for (const auto& file : c.stored) {
      std::string path = c.backup;
      for (size_t slash = file.find('\\'); slash != std::string::npos;
           slash = file.find('\\', slash + 1))
        fs.AddFolder(c.backup + "\\" + file.substr(0, slash));
      fs.AddFile(c.backup + "\\" + file, 100);
    }
    fs.AddFile(c.backup + "\\C\\~tv1f-2.tmp", 100, "x", true);
    RestoreIndex index = Build(fs, c.backup, c.servers);
    std::vector<std::string> paths = OriginalPaths(index);
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
  }
}

// A backup with three files, two of them with kept versions.
FakeFileSystem SampleBackup() {
  const std::string V = "B:\\bk\\" + std::string(kVersionsFolder);
  FakeFileSystem fs;
  for (const std::string& folder :
       std::vector<std::string>{"B:\\bk", "B:\\bk\\C", "B:\\bk\\C\\Docs", "B:\\bk\\C\\Docs\\Old", V,
                                V + "\\C", V + "\\C\\Docs", "B:\\bk\\srv", "B:\\bk\\srv\\share"})
    fs.AddFolder(folder);
  fs.AddFile("B:\\bk\\C\\Docs\\Report.docx", 500 * S, "current");
  fs.AddFile("B:\\bk\\C\\Docs\\Old\\report2.txt", 300, "r2");
  fs.AddFile("B:\\bk\\srv\\share\\Été.txt", 50, "e");
  fs.AddFile(Kept(V + "\\C\\Docs", "Report.docx", 100), 100 * S, "one");
  fs.AddFile(Kept(V + "\\C\\Docs", "Report.docx", 300), 300 * S, "three");
  fs.AddFile(Kept(V + "\\C\\Docs", "Report.docx", 200), 200 * S, "two");
  // A file whose backup copy is gone (removed by hand) still has its versions.
  fs.AddFile(Kept(V + "\\C\\Docs", "gone.txt", 10), 10 * S, "g");
  return fs;
}

TEST(RestoreIndex, GroupsEveryVersionUnderItsFileNewestFirst) {
  const std::string V = "B:\\bk\\" + std::string(kVersionsFolder);
  FakeFileSystem fs = SampleBackup();
  RestoreIndex index = Build(fs, "B:\\bk");
  EXPECT_EQ(index.FileCount(), 4u);
  EXPECT_EQ(index.KeptVersionCount(), 4u);
  auto report = index.Locate("c:\\docs\\REPORT.docx");
  ASSERT_TRUE(report && report->file);
  std::vector<std::pair<int64_t, std::string>> versions;
  for (const auto& v : index.FileAt(*report->file).versions)
    versions.push_back({v.stamp.modified, index.StoredPath(*report->file, v)});
  EXPECT_THAT(
      versions,
      ElementsAre(
          std::pair<int64_t, std::string>{500 * S, "B:\\bk\\C\\Docs\\Report.docx"},
          std::pair<int64_t, std::string>{300 * S, Kept(V + "\\C\\Docs", "Report.docx", 300)},
          std::pair<int64_t, std::string>{200 * S, Kept(V + "\\C\\Docs", "Report.docx", 200)},
          std::pair<int64_t, std::string>{100 * S, Kept(V + "\\C\\Docs", "Report.docx", 100)}));
  auto gone = index.Locate("C:\\Docs\\gone.txt");
  ASSERT_TRUE(gone && gone->file);
  ASSERT_EQ(index.FileAt(*gone->file).versions.size(), 1u);
  EXPECT_FALSE(index.FileAt(*gone->file).versions[0].IsCurrent());
}

TEST(RestoreIndex, FindsNamesBySubstringAndPattern) {
  FakeFileSystem fs = SampleBackup();
  RestoreIndex index = Build(fs, "B:\\bk");
  struct Case {
    std::string query;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"port", {"C:\\Docs\\Report.docx", "C:\\Docs\\Old\\report2.txt"}},
      {"REPORT.DOCX", {"C:\\Docs\\Report.docx"}},
      {"*.txt", {"C:\\Docs\\Old\\report2.txt", "C:\\Docs\\gone.txt", "\\\\srv\\share\\Été.txt"}},
      {"r?port*", {"C:\\Docs\\Report.docx", "C:\\Docs\\Old\\report2.txt"}},
      {"?t?.txt", {"\\\\srv\\share\\Été.txt"}},  // "?" is one character, even a two-byte one
      {"éTÉ", {"\\\\srv\\share\\Été.txt"}},
      {"*.doc", {}},
      {"nothing", {}},
      {"  ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<std::string> found;
    for (IndexId id : index.Find(c.query, 100)) found.push_back(index.OriginalFilePath(id));
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
  EXPECT_EQ(index.Find("t", 2).size(), 2u);
}

TEST(RestoreIndex, LocatesOriginalPaths) {
  FakeFileSystem fs = SampleBackup();
  RestoreIndex index = Build(fs, "B:\\bk");
  struct Case {
    std::string path;
    std::string folder;  // "" when nothing is found
    std::string file;
  };
  const Case cases[] = {
      {"C:\\Docs", "C:\\Docs", ""},
      {"c:/docs/old/", "C:\\Docs\\Old", ""},
      {"C:\\Docs\\report.docx", "C:\\Docs", "C:\\Docs\\Report.docx"},
      {"C:\\Docs\\New\\deeper", "C:\\Docs", ""},  // as deep as the backup goes
      {"C:\\", "C:\\", ""},
      {"\\\\SRV\\share\\été.txt", "\\\\srv\\share", "\\\\srv\\share\\Été.txt"},
      {"E:\\Docs", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto place = index.Locate(c.path);
    EXPECT_EQ(place ? index.OriginalPath(place->folder) : "", c.folder);
    EXPECT_EQ(place && place->file ? index.OriginalFilePath(*place->file) : "", c.file);
  }
}

TEST(RestoreIndex, MarksFilesDeletedFromTheirSource) {
  FakeFileSystem fs = SampleBackup();
  RestoreIndex index = Build(fs, "B:\\bk");
  IndexId docs = index.Locate("C:\\Docs")->folder;
  auto states = [&] {
    std::vector<SourceState> s;
    for (IndexId id : index.FolderAt(docs).files) s.push_back(index.FileAt(id).source);
    return s;
  };
  using enum SourceState;
  EXPECT_THAT(states(), ElementsAre(Unknown, Unknown));  // gone.txt, Report.docx
  index.MarkSources(docs, 5, {});                        // not listable: nothing known
  EXPECT_THAT(states(), ElementsAre(Unknown, Unknown));
  index.MarkSources(docs, 0, {testing::Entry("report.DOCX"), testing::Entry("gone.txt", true)});
  EXPECT_THAT(states(), ElementsAre(Deleted, Present));  // a folder of that name is no file
  index.MarkSources(docs, 3, {});                        // the folder itself is gone
  EXPECT_THAT(states(), ElementsAre(Deleted, Deleted));
}

TEST(RestoreIndex, TellsAMissingBackupFolder) {
  FakeFileSystem fs;
  testing::LockedFileSystem locked(fs);
  RestoreIndexResult result = BuildRestoreIndex(locked, {"B:\\none", {}}, 2);
  EXPECT_EQ(result.error, testing::kPathNotFound);
  EXPECT_EQ(result.index.FileCount(), 0u);
}

// ---- the index from the records the passes keep ----

constexpr int64_t kKept = testing::kRecordStart - kTicksPerHour;  // when the pass kept a version

// A backup made by passes, which keep the copy record and the versions records as they go:
// C:\Docs\Report.TXT saved twice (its first copy kept as a version), C:\Docs\Sub\c.txt once.
struct PassedBackup {
  explicit PassedBackup(bool edited = true) {
    fs.AddFolder("B:\\bk");
    fs.AddFolder("C:\\Docs");
    fs.AddFolder("C:\\Docs\\Sub");
    fs.AddFile("C:\\Docs\\Report.TXT", 100 * S, "one");
    fs.AddFile("C:\\Docs\\Sub\\c.txt", 100 * S, "c");
    fs.versionsKeptAt = kKept;
    Pass();
    if (edited) fs.AddFile("C:\\Docs\\Report.TXT", 200 * S, "second");
    Pass();
    Pass();  // lists the folders copied into, as every pass after one that copied
  }
  void Pass() {
    PassRecord record(store);
    testing::RecordingProgress progress;
    BackupWalk walk(fs, progress);
    walk.UseRecord(&record);
    walk.KeepVersions(true);
    walk.RunTargets({{"C:\\Docs", true}}, "B:\\bk");
  }
  RestoreIndexSource Source() const {
    return {"B:\\bk", {}, [this](const std::string& path) -> std::optional<std::string> {
              const FakeFileSystem::Node* node = fs.Find(path);
              if (!node || node->isFolder) return std::nullopt;
              return node->content;
            }};
  }
  std::optional<RestoreIndexResult> FromRecords(
      const std::function<void(const RestoreIndexResult&)>& copiesFirst = {}) {
    testing::LockedFileSystem locked(fs);
    return RecordedRestoreIndex(locked, store, Source(), 3, nullptr, copiesFirst);
  }
  // As the window lists the backup: its copies dated from the copy record.
  RestoreIndexResult Listed() {
    testing::LockedFileSystem locked(fs);
    RestoreIndexResult listed = BuildRestoreIndex(locked, Source(), 3);
    DateCopies(locked, store, listed.index);
    return listed;
  }
  // The window lists the backup and keeps the versions it found.
  RestoreIndexResult ListAndKeep() {
    RestoreIndexResult listed = Listed();
    testing::LockedFileSystem locked(fs);
    KeepListedVersions(locked, store, listed);
    return listed;
  }
  // The stored record, changed.
  template <typename Change>
  void ChangeRecord(Change change) {
    std::optional<CopyRecord> record = ParseCopyRecord(store.record.value_or(""));
    ASSERT_TRUE(record);
    change(*record);
    store.record = SerializeCopyRecord(*record);
  }

  FakeFileSystem fs;
  testing::FakeRecordStore store;
};

// Each file with its versions: "C:\Docs\Report.TXT: current 200 s 6 bytes | Report (...).TXT 100 s
// kept at ..."; sizes of kept versions only when asked for (the versions records hold none).
std::vector<std::string> Holdings(const RestoreIndex& index, bool keptSizes) {
  std::vector<std::string> lines;
  for (IndexId id : index.FilesBelow(RestoreIndex::kRoot)) {
    std::string line = index.OriginalFilePath(id) + ":";
    for (const StoredVersion& v : index.FileAt(id).versions) {
      line += " | " + (v.IsCurrent() ? std::string("current") : v.storedName) + " " +
              std::to_string(v.stamp.modified / S) + " s";
      if (v.IsCurrent() || keptSizes) line += " " + std::to_string(v.stamp.size) + " bytes";
      if (!v.IsCurrent()) line += " kept at " + std::to_string(v.backedUp);
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(RecordedRestoreIndex, ShowsWhatAListingShowsWithoutListing) {
  PassedBackup backup;
  int listings = backup.fs.listings;
  std::optional<RestoreIndexResult> recorded = backup.FromRecords();
  ASSERT_TRUE(recorded);
  EXPECT_EQ(backup.fs.listings, listings);  // nothing listed
  EXPECT_TRUE(recorded->fromRecords);
  const std::string version = VersionFileName("Report.TXT", 100 * S);
  const std::vector<std::string> expected = {"C:\\Docs\\Report.TXT: | current 200 s 6 bytes | " +
                                                 version + " 100 s kept at " +
                                                 std::to_string(kKept),
                                             "C:\\Docs\\Sub\\c.txt: | current 100 s 1 bytes"};
  EXPECT_EQ(Holdings(recorded->index, false), expected);
  RestoreIndexResult listed = backup.Listed();
  EXPECT_FALSE(listed.fromRecords);
  EXPECT_EQ(Holdings(listed.index, false), expected);  // the listing reads the record's dates too
  // Sizes of kept versions come with the listing alone.
  IndexId file = *recorded->index.Locate("C:\\Docs\\Report.TXT")->file;
  EXPECT_FALSE(recorded->index.FileAt(file).versions[1].sizeKnown);
  file = *listed.index.Locate("C:\\Docs\\Report.TXT")->file;
  EXPECT_TRUE(listed.index.FileAt(file).versions[1].sizeKnown);
  EXPECT_EQ(listed.index.FileAt(file).versions[1].stamp.size, 3u);
}

// Without a record a pass would trust, the window lists the backup as before.
TEST(RecordedRestoreIndex, NoneWithoutARecordAPassWouldTrust) {
  struct Case {
    const char* what;
    std::function<void(PassedBackup&)> change;
  };
  const Case cases[] = {
      {"no record", [](PassedBackup& b) { b.store.record.reset(); }},
      {"a damaged record", [](PassedBackup& b) { (*b.store.record)[20] ^= 1; }},
      {"written since by another pass", [](PassedBackup& b) { b.store.marker = "another"; }},
      {"its marker gone", [](PassedBackup& b) { b.store.marker.reset(); }},
      {"a day old", [](PassedBackup& b) { b.store.now += kTicksPerDay; }},
      {"another backup folder's",
       [](PassedBackup& b) {
         b.ChangeRecord([](CopyRecord& r) { r.scope.folder = "b:\\other"; });
       }},
      {"another volume's",
       [](PassedBackup& b) { b.ChangeRecord([](CopyRecord& r) { ++r.scope.volume; }); }},
      {"on a medium that sets its own times",
       [](PassedBackup& b) {
         b.ChangeRecord([](CopyRecord& r) { r.scope.medium.keepsTimes = false; });
       }},
      {"the backup folder gone", [](PassedBackup& b) { b.fs.Remove("B:\\bk"); }},
  };
  for (const Case& c : cases) {
    PassedBackup backup;
    ASSERT_TRUE(backup.FromRecords()) << c.what;
    c.change(backup);
    EXPECT_FALSE(backup.FromRecords()) << c.what;
  }
}

// A record of the first format, with folded names, still shows the backup at once; the listing
// then gives the names as written.
TEST(RecordedRestoreIndex, AnOldRecordStillShowsTheBackup) {
  PassedBackup backup;
  backup.store.record = testing::FirstFormat(*ParseCopyRecord(*backup.store.record));
  std::optional<RestoreIndexResult> recorded = backup.FromRecords();
  ASSERT_TRUE(recorded);
  EXPECT_THAT(OriginalPaths(recorded->index),
              ::testing::UnorderedElementsAre("C:\\docs\\report.txt", "C:\\docs\\sub\\c.txt"));
  EXPECT_NE(recorded->index.Digest(), backup.Listed().index.Digest());
}

// The listing that follows finds what the records could not know, and what went since.
TEST(RecordedRestoreIndex, ADisagreeingListingTellsByItsDigest) {
  const std::string V = "B:\\bk\\" + std::string(kVersionsFolder) + "\\C\\Docs";
  struct Case {
    const char* what;
    bool edited;
    std::function<void(PassedBackup&)> change;
    bool differs;
  };
  const Case cases[] = {
      {"nothing changed, no versions", false, [](PassedBackup&) {}, false},
      {"a copy put there by hand", false,
       [](PassedBackup& b) { b.fs.AddFile("B:\\bk\\C\\Docs\\Sub\\extra.txt", 5 * S); }, true},
      {"a copy changed by hand", false,
       [](PassedBackup& b) { b.fs.AddFile("B:\\bk\\C\\Docs\\Sub\\c.txt", 7 * S, "cc"); }, true},
      {"a version thinned out since its line was written", true,
       [V](PassedBackup& b) { b.fs.Remove(V + "\\" + VersionFileName("Report.TXT", 100 * S)); },
       true},
      {"a version without a line", false,
       [V](PassedBackup& b) {
         b.fs.AddFolder("B:\\bk\\" + std::string(kVersionsFolder));
         b.fs.AddFolder("B:\\bk\\" + std::string(kVersionsFolder) + "\\C");
         b.fs.AddFolder(V);
         b.fs.AddFile(V + "\\" + VersionFileName("Report.TXT", 50 * S), 50 * S);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassedBackup backup(c.edited);
    c.change(backup);
    std::optional<RestoreIndexResult> recorded = backup.FromRecords();
    ASSERT_TRUE(recorded);
    RestoreIndexResult listed = backup.Listed();
    EXPECT_EQ(recorded->index.Digest() != listed.index.Digest(), c.differs);
    if (c.differs) {
      EXPECT_NE(Holdings(recorded->index, true), Holdings(listed.index, true));
    }
  }
}

TEST(RestoreIndex, AVersionWithoutALineCountsAsReplacedWhenTheNextOneWas) {
  const std::string V = "B:\\bk\\" + std::string(kVersionsFolder);
  FakeFileSystem fs = SampleBackup();
  fs.AddFile(V + "\\C\\Docs\\" + std::string(kVersionRecordName), 0,
             VersionRecordLine(VersionFileName("Report.docx", 300 * S), 400 * S));
  testing::LockedFileSystem locked(fs);
  RestoreIndexSource source{"B:\\bk", {}, [&fs](const std::string& path) {
                              return std::optional<std::string>(fs.Find(path)->content);
                            }};
  RestoreIndexResult result = BuildRestoreIndex(locked, source, 2);
  IndexId file = *result.index.Locate("C:\\Docs\\Report.docx")->file;
  std::vector<int64_t> kept;
  for (const auto& v : result.index.FileAt(file).versions) kept.push_back(v.backedUp);
  // The current copy's time is not known; the newest version's is recorded; the older ones
  // count from the next one's time.
  EXPECT_THAT(kept, ElementsAre(0, 400 * S, 300 * S, 200 * S));
}

// Once a listing was kept, the window shows at once what it found, sizes included, and what the
// last pass kept since.
TEST(RecordedRestoreIndex, TheVersionsLastListedComeBackWithWhatThePassKeptSince) {
  PassedBackup backup;
  RestoreIndexResult listed = backup.ListAndKeep();
  std::optional<RestoreIndexResult> recorded = backup.FromRecords();
  ASSERT_TRUE(recorded);
  EXPECT_EQ(Holdings(recorded->index, true), Holdings(listed.index, true));
  EXPECT_EQ(recorded->index.Digest(), listed.index.Digest());

  // Saved again and backed up: the last pass kept the second copy as a version.
  backup.fs.versionsKeptAt = kKept + kTicksPerHour;
  backup.fs.AddFile("C:\\Docs\\Report.TXT", 300 * S, "third!");
  backup.Pass();
  recorded = backup.FromRecords();
  ASSERT_TRUE(recorded);
  IndexId file = *recorded->index.Locate("C:\\Docs\\Report.TXT")->file;
  std::vector<std::tuple<std::string, bool, int64_t>> versions;
  for (const auto& v : recorded->index.FileAt(file).versions)
    versions.emplace_back(v.storedName, v.sizeKnown, v.backedUp);
  EXPECT_THAT(versions,
              ElementsAre(std::make_tuple("", true, testing::kRecordStart),
                          std::make_tuple(VersionFileName("Report.TXT", 200 * S), false,
                                          kKept + kTicksPerHour),
                          std::make_tuple(VersionFileName("Report.TXT", 100 * S), true, kKept)));
  EXPECT_NE(recorded->index.Digest(), backup.Listed().index.Digest());  // until the listing
}

// Versions kept for another backup folder, or cut short, are passed over: the versions records
// tell instead.
TEST(RecordedRestoreIndex, ListedVersionsNotWholeOrOfAnotherFolderArePassedOver) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
  };
  const Case cases[] = {
      {"cut short", [](std::string& t) { t.resize(t.size() - 4); }},
      {"a line lost",
       [](std::string& t) {
         t.erase(t.find("V\t"), t.find('\n', t.find("V\t")) + 1 - t.find("V\t"));
       }},
      {"another folder's", [](std::string& t) { t.replace(t.find("b:\\bk"), 5, "b:\\xx"); }},
      {"another format", [](std::string& t) { t[0] = 'X'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassedBackup backup;
    backup.ListAndKeep();
    ASSERT_EQ(backup.store.others.size(), 1u);
    c.change(backup.store.others.begin()->second);
    std::optional<RestoreIndexResult> recorded = backup.FromRecords();
    ASSERT_TRUE(recorded);
    IndexId file = *recorded->index.Locate("C:\\Docs\\Report.TXT")->file;
    ASSERT_EQ(recorded->index.FileAt(file).versions.size(), 2u);
    EXPECT_FALSE(recorded->index.FileAt(file).versions[1].sizeKnown);  // from the record
  }
}

TEST(RecordedRestoreIndex, OnlyAWholeListingIsKept) {
  PassedBackup backup;
  RestoreIndexResult listed = backup.Listed();
  listed.foldersNotListed = 1;
  testing::LockedFileSystem locked(backup.fs);
  KeepListedVersions(locked, backup.store, listed);
  std::optional<RestoreIndexResult> recorded = backup.FromRecords();
  ASSERT_TRUE(recorded);
  KeepListedVersions(locked, backup.store, *recorded);
  EXPECT_TRUE(backup.store.others.empty());
}

// Where the versions records of every folder are to be read, the copies come first, alone, so
// that they show at once; once a listing was kept, everything comes at once.
TEST(RecordedRestoreIndex, TheCopiesComeFirstWhileEveryVersionsRecordIsRead) {
  PassedBackup backup;
  std::vector<std::tuple<bool, size_t, size_t>> first;  // pending, files, kept versions
  auto copiesFirst = [&first](const RestoreIndexResult& r) {
    first.emplace_back(r.versionsPending, r.index.FileCount(), r.index.KeptVersionCount());
  };
  std::optional<RestoreIndexResult> recorded = backup.FromRecords(copiesFirst);
  ASSERT_TRUE(recorded);
  EXPECT_THAT(first, ElementsAre(std::make_tuple(true, 2u, 0u)));
  EXPECT_FALSE(recorded->versionsPending);
  EXPECT_EQ(recorded->index.KeptVersionCount(), 1u);
  EXPECT_EQ(recorded->index.Digest(), backup.FromRecords()->index.Digest());

  backup.ListAndKeep();
  first.clear();
  recorded = backup.FromRecords(copiesFirst);
  ASSERT_TRUE(recorded);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(recorded->index.KeptVersionCount(), 1u);
}

// Each current copy is dated by when the pass made it, from the copy record, at once and after
// the listing alike; a copy that is no longer the one the record tells of, or a record from
// before copies were dated, leaves it unknown.
TEST(RecordedRestoreIndex, CurrentCopiesAreDatedByWhenThePassMadeThem) {
  constexpr int64_t kStart = testing::kRecordStart, kLater = kStart + kTicksPerHour;
  struct Case {
    const char* what;
    std::function<void(PassedBackup&)> change;
    std::vector<int64_t> recorded, listed;  // Report.TXT's and c.txt's
  };
  const Case cases[] = {
      {"as the passes made them", [](PassedBackup&) {}, {kLater, kStart}, {kLater, kStart}},
      {"a copy changed by hand",
       [](PassedBackup& b) { b.fs.AddFile("B:\\bk\\C\\Docs\\Sub\\c.txt", 7 * S, "cc"); },
       {kLater, kStart},
       {kLater, 0}},
      {"a record from before copies were dated",
       [](PassedBackup& b) {
         b.ChangeRecord([](CopyRecord& r) {
           for (auto& [folder, files] : r.contents)
             for (auto& [name, content] : files) content.made = 0;
         });
       },
       {0, 0},
       {0, 0}},
  };
  auto made = [](const RestoreIndex& index) {
    std::vector<int64_t> times;
    for (IndexId id : index.FilesBelow(RestoreIndex::kRoot))
      times.push_back(index.FileAt(id).versions.front().backedUp);
    return times;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassedBackup backup;
    backup.store.now = kLater;
    backup.fs.AddFile("C:\\Docs\\Report.TXT", 300 * S, "third!");
    backup.Pass();
    c.change(backup);
    std::optional<RestoreIndexResult> recorded = backup.FromRecords();
    ASSERT_TRUE(recorded);
    RestoreIndexResult listed = backup.Listed();
    EXPECT_EQ(made(recorded->index), c.recorded);
    EXPECT_EQ(made(listed.index), c.listed);
  }
}

// At the first opening the versions records are read parents first: below a versions folder
// that is not there, none is looked for, and what is shown is the same.
TEST(RecordedRestoreIndex, NoVersionsRecordIsLookedForBelowAMissingVersionsFolder) {
  PassedBackup backup;
  backup.fs.AddFolder("C:\\Docs\\Sub\\Deep");
  backup.fs.AddFile("C:\\Docs\\Sub\\Deep\\d.txt", 100 * S, "d");
  backup.Pass();
  backup.Pass();
  const std::string versions = "B:\\bk\\" + std::string(kVersionsFolder) + "\\C\\Docs";
  std::vector<std::string> expected;
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked whether folders are there" : "not asked");
    std::vector<std::string> read;
    std::mutex mutex;
    RestoreIndexSource source = backup.Source();
    source.readText = [&, inner = source.readText](const std::string& path) {
      std::lock_guard lock(mutex);
      read.push_back(path);
      return inner(path);
    };
    if (asked)
      source.folderThere = [&backup](const std::string& folder) {
        return backup.fs.Find(folder) != nullptr;
      };
    testing::LockedFileSystem locked(backup.fs);
    std::optional<RestoreIndexResult> recorded =
        RecordedRestoreIndex(locked, backup.store, source, 3);
    ASSERT_TRUE(recorded);
    std::string deep = versions + "\\Sub\\Deep\\" + std::string(kVersionRecordName);
    EXPECT_EQ(std::count(read.begin(), read.end(), deep), asked ? 0 : 1);
    EXPECT_EQ(
        std::count(read.begin(), read.end(), versions + "\\" + std::string(kVersionRecordName)), 1);
    if (expected.empty())
      expected = Holdings(recorded->index, false);
    else
      EXPECT_EQ(Holdings(recorded->index, false), expected);
  }
  EXPECT_EQ(expected.size(), 3u);
}

}  // namespace
}  // namespace tv
