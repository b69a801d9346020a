#include "watch/folder_coverage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "backup/backup_area_cases.h"
#include "backup/fake_file_system.h"
#include "common/text.h"
#include "paths/paths.h"

namespace tv {

// Printed by failing expectations.
void PrintTo(const FolderChange& change, std::ostream* out) {
  static const char* const kinds[] = {"in folder", "new folder", "overflow"};
  *out << change.folder << " (" << kinds[static_cast<int>(change.kind)] << ")";
}

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FakeFileSystem;
using ::testing::IsEmpty;

// The fake file system as the watcher asks it: paths worked out as the system does ("/", "." and
// ".."), an item probed as its folder's listing gives it (a link as a link), and network shares of
// its folders, which the system names by the share (as one that cannot name a handle does).
class FakeWatchFileSystem : public WatchFileSystem {
 public:
  explicit FakeWatchFileSystem(FakeFileSystem& fs) : fs_(fs) {}
  void Share(const std::string& share, const std::string& folder) { shares_[share] = folder; }
  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override {
    return fs_.List(Through(folder), entries);
  }
  FolderIdentity Identify(const std::string& path) override {
    FolderIdentity identity = fs_.Identify(Through(path));
    if (identity.found && Through(path) != NormalPath(path)) identity.finalPath = NormalPath(path);
    return identity;
  }
  std::optional<FolderEntry> Probe(const std::string& path) override {
    std::string normal = Through(path);
    if (IsDriveRoot(normal)) return FolderEntry{normal, true};
    std::vector<FolderEntry> entries;
    if (fs_.List(std::string(ParentOf(normal)), entries) != 0) return std::nullopt;
    std::string name = FoldCase(normal.substr(normal.find_last_of('\\') + 1));
    for (FolderEntry& entry : entries)
      if (FoldCase(entry.name) == name) return entry;
    return std::nullopt;
  }

 private:
  std::string Through(const std::string& path) const {
    std::string normal = NormalPath(path);
    for (const auto& [share, folder] : shares_)
      if (IsSameOrInside(normal, share)) return folder + normal.substr(share.size());
    return normal;
  }

  FakeFileSystem& fs_;
  std::map<std::string, std::string> shares_;
};

// Watches as the system gives them: only on a folder that is there, and at most `limit`.
class FakeWatches : public FolderWatches {
 public:
  explicit FakeWatches(FakeWatchFileSystem& files) : files_(files) {}
  size_t limit = 1000;
  bool Add(const std::string& folder) override {
    if (folders_.size() >= limit || !files_.Identify(folder).found) return false;
    folders_.insert(Key(folder));
    return true;
  }
  bool Has(const std::string& folder) const override { return folders_.count(Key(folder)) > 0; }
  void DropTree(const std::string& folder) override {
    std::erase_if(folders_, [&](const std::string& key) { return IsSameOrInside(key, folder); });
  }
  size_t size() const override { return folders_.size(); }
  void Clear() { folders_.clear(); }

 private:
  static std::string Key(const std::string& folder) { return FoldCase(NormalPath(folder)); }
  FakeWatchFileSystem& files_;
  std::set<std::string> folders_;
};

class RecordingSink : public CoverageSink {
 public:
  std::vector<FolderChange> changes;
  std::vector<std::string> notes;
  void Report(FolderChange change) override { changes.push_back(std::move(change)); }
  void Note(std::string line) override { notes.push_back(std::move(line)); }
  std::vector<FolderChange> TakeChanges() { return std::exchange(changes, {}); }
  std::vector<std::string> TakeNotes() { return std::exchange(notes, {}); }
};

class FolderCoverageTest : public ::testing::Test {
 protected:
  // recursive: a watch sees its folder's whole tree (Windows), or only its folder (Wine).
  FolderCoverage& Coverage(bool recursive) {
    coverage_.emplace(
        files, watches, sink, [this] { return now; }, CoveragePeriods{}, recursive);
    return *coverage_;
  }
  // Lets time pass until the next check is due, and makes it.
  void NextCheck() {
    auto wait = coverage_->UntilNext();
    ASSERT_TRUE(wait);
    After(*wait);
  }
  // Lets time pass and makes the checks then due: with no time taken by scans, the folders
  // without a watch are listed again every 2 s.
  void After(std::chrono::milliseconds wait) {
    now += wait;
    coverage_->CheckDue();
  }
  void MakeTree() {
    for (const char* folder : {"C:\\Docs", "C:\\Docs\\A", "C:\\Docs\\A\\A1", "C:\\Docs\\B"})
      fs.AddFolder(folder);
    fs.AddFile("C:\\Docs\\a.txt", 1);
  }

  std::chrono::steady_clock::time_point now{};
  FakeFileSystem fs;
  FakeWatchFileSystem files{fs};
  FakeWatches watches{files};
  RecordingSink sink;
  std::optional<FolderCoverage> coverage_;
};

TEST_F(FolderCoverageTest, WatchesEachListedTreeFolderByFolderOrFromItsTop) {
  MakeTree();
  fs.AddFolder("D:\\Work");
  Coverage(false).Start({"C:\\Docs\\", "D:\\Work", "Docs"}, "B:\\bk");
  for (const char* folder :
       {"C:\\Docs", "C:\\Docs\\A", "C:\\Docs\\A\\A1", "C:\\Docs\\B", "D:\\Work"})
    EXPECT_TRUE(watches.Has(folder)) << folder;
  EXPECT_EQ(coverage_->WatchedCount(), 5u);
  EXPECT_EQ(coverage_->ScannedCount(), 0u);
  EXPECT_THAT(sink.notes, IsEmpty());
  EXPECT_THAT(sink.changes, IsEmpty());

  watches.Clear();
  Coverage(true).Start({"C:\\Docs\\", "D:\\Work"}, "B:\\bk");
  EXPECT_EQ(coverage_->WatchedCount(), 2u);
  EXPECT_TRUE(watches.Has("C:\\Docs"));
  EXPECT_FALSE(watches.Has("C:\\Docs\\A"));
}

// What each kind of record asks for: the folder of a written file is backed up, a new folder is
// watched and backed up with its tree, a removal asks for nothing.
TEST_F(FolderCoverageTest, ReportsWhatAPassWouldCopy) {
  using A = ItemAction;
  struct Case {
    const char* name;
    bool recursive;
    const char* item;
    A action;
    std::vector<FolderChange> changes;
    std::vector<const char*> watched, unwatched;
  } cases[] = {
      {"a file written", false, "a.txt", A::Modified, {{"C:\\Docs", ChangeKind::InFolder}}},
      {"a file renamed in", false, "a.txt", A::RenamedTo, {{"C:\\Docs", ChangeKind::InFolder}}},
      {"a new folder",
       false,
       "New",
       A::Added,
       {{"C:\\Docs\\New", ChangeKind::NewFolder}},
       {"C:\\Docs\\New", "C:\\Docs\\New\\Inner"}},
      {"a folder renamed in, on a tree's watch",
       true,
       "New",
       A::RenamedTo,
       {{"C:\\Docs\\New", ChangeKind::NewFolder}},
       {},
       {"C:\\Docs\\New"}},
      {"a file deep in a tree's watch",
       true,
       "A\\A1\\f.txt",
       A::Added,
       {{"C:\\Docs\\A\\A1", ChangeKind::InFolder}}},
      {"a folder removed",
       false,
       "A",
       A::Removed,
       {},
       {"C:\\Docs", "C:\\Docs\\B"},
       {"C:\\Docs\\A", "C:\\Docs\\A\\A1"}},
      {"a folder renamed away", false, "B", A::RenamedFrom, {}, {"C:\\Docs\\A"}, {"C:\\Docs\\B"}},
      {"a folder's own time", false, "A", A::Modified, {}, {"C:\\Docs\\A"}},
      {"a file gone before it was looked at", false, "gone.txt", A::Modified, {}},
  };
  for (const auto& c : cases) {
    fs = FakeFileSystem();
    watches.Clear();
    MakeTree();
    fs.AddFolder("C:\\Docs\\New");
    fs.AddFolder("C:\\Docs\\New\\Inner");
    fs.AddFile("C:\\Docs\\A\\A1\\f.txt", 1);
    Coverage(c.recursive).Start({"C:\\Docs"}, "B:\\bk");
    watches.DropTree("C:\\Docs\\New");  // made after the start
    coverage_->OnItem("C:\\Docs", c.item, c.action);
    EXPECT_EQ(sink.TakeChanges(), c.changes) << c.name;
    for (const char* folder : c.watched)
      EXPECT_TRUE(watches.Has(folder)) << c.name << ": " << folder;
    for (const char* folder : c.unwatched)
      EXPECT_FALSE(watches.Has(folder)) << c.name << ": " << folder;
  }
}

TEST_F(FolderCoverageTest, FoldersBeyondTheWatchesAreListedAgain) {
  MakeTree();
  watches.limit = 2;
  Coverage(false).Start({"C:\\Docs"}, "B:\\bk");
  EXPECT_EQ(coverage_->WatchedCount(), 2u);
  EXPECT_EQ(coverage_->ScannedCount(), 2u);
  EXPECT_THAT(sink.TakeNotes(), ElementsAre(ScanningNote(2)));

  After(2s);
  EXPECT_THAT(sink.changes, IsEmpty());  // nothing changed

  // The scanned folders are the last two the walk came to.
  std::string scanned = watches.Has("C:\\Docs\\B") ? "C:\\Docs\\A\\A1" : "C:\\Docs\\B";
  fs.AddFile(scanned + "\\new.txt", 5);
  fs.AddFolder(scanned + "\\Sub");
  After(1s);
  EXPECT_THAT(sink.changes, IsEmpty());  // the listed folder's check alone
  After(1s);
  EXPECT_THAT(sink.TakeChanges(),
              ElementsAre(FolderChange{scanned, ChangeKind::InFolder},
                          FolderChange{scanned + "\\Sub", ChangeKind::NewFolder}));
  EXPECT_EQ(coverage_->ScannedCount(), 3u);  // no watch free for the new one either
  After(2s);
  EXPECT_THAT(sink.changes, IsEmpty());  // told once

  // Gone: nothing to copy, and nothing left to list again.
  fs.Remove("C:\\Docs\\A");
  fs.Remove("C:\\Docs\\B");
  After(2s);
  EXPECT_EQ(coverage_->ScannedCount(), 0u);
  EXPECT_THAT(sink.TakeNotes(), ElementsAre(AllWatchedNote()));
  EXPECT_THAT(sink.changes, IsEmpty());
  EXPECT_EQ(coverage_->UntilNext(), 1000ms);  // the listed folder's check alone

  // Stopped while folders are listed again: no news for the log.
  fs.AddFolder("C:\\Docs\\A");
  fs.AddFolder("C:\\Docs\\B");
  watches.Clear();
  Coverage(false).Start({"C:\\Docs"}, "B:\\bk");
  EXPECT_THAT(sink.TakeNotes(), ElementsAre(ScanningNote(1)));
  coverage_->Stop();
  EXPECT_EQ(coverage_->ScannedCount(), 0u);
  EXPECT_THAT(sink.notes, IsEmpty());
}

TEST_F(FolderCoverageTest, AListedFolderIsWatchedWheneverItExists) {
  fs.AddFolder("B:\\bk");
  Coverage(false).Start({"C:\\Docs"}, "B:\\bk");
  EXPECT_THAT(sink.TakeNotes(), ElementsAre(MissingFolderNote("C:\\Docs")));
  EXPECT_EQ(coverage_->WatchedCount(), 0u);
  EXPECT_EQ(coverage_->UntilNext(), 1000ms);
  NextCheck();
  EXPECT_THAT(sink.notes, IsEmpty());  // still missing: told once

  MakeTree();
  NextCheck();
  EXPECT_THAT(sink.TakeNotes(), ElementsAre(FolderBackNote("C:\\Docs")));
  EXPECT_THAT(sink.TakeChanges(), ElementsAre(FolderChange{"C:\\Docs", ChangeKind::NewFolder}));
  EXPECT_EQ(coverage_->WatchedCount(), 4u);
  NextCheck();
  EXPECT_THAT(sink.changes, IsEmpty());

  fs.Remove("C:\\Docs");
  NextCheck();
  EXPECT_THAT(sink.TakeNotes(), ElementsAre(MissingFolderNote("C:\\Docs")));
  EXPECT_EQ(coverage_->WatchedCount(), 0u);
  EXPECT_THAT(sink.changes, IsEmpty());

  // Made again: a new folder under the old name, whose old watches would never report it.
  MakeTree();
  NextCheck();
  EXPECT_THAT(sink.TakeNotes(), ElementsAre(FolderBackNote("C:\\Docs")));
  EXPECT_THAT(sink.TakeChanges(), ElementsAre(FolderChange{"C:\\Docs", ChangeKind::NewFolder}));

  // Deleted and made again between two checks: watched afresh, with nothing to tell the log.
  fs.Remove("C:\\Docs");
  fs.AddFolder("C:\\Docs");
  NextCheck();
  EXPECT_THAT(sink.notes, IsEmpty());
  EXPECT_THAT(sink.TakeChanges(), ElementsAre(FolderChange{"C:\\Docs", ChangeKind::NewFolder}));
  EXPECT_EQ(coverage_->WatchedCount(), 1u);

  // Made again as a link to the backup folder: never watched, whatever was said of its name.
  fs.Remove("C:\\Docs");
  fs.AddLink("C:\\Docs", "B:\\bk");
  NextCheck();
  NextCheck();
  EXPECT_EQ(coverage_->WatchedCount(), 0u);
  EXPECT_THAT(sink.changes, IsEmpty());
  EXPECT_THAT(sink.notes, IsEmpty());
}

// What a pass leaves out (a pattern, a link) gets no watch, is not listed again and asks for
// nothing, whether a watch reports it on its own or below it.
TEST_F(FolderCoverageTest, LeftOutFoldersAskForNothing) {
  MakeTree();
  fs.AddFolder("C:\\Docs\\Cache");
  fs.AddFolder("C:\\Docs\\Cache\\Deep");
  fs.AddFile("C:\\Docs\\Cache\\c.txt", 1);
  fs.AddFolder("C:\\Other");
  fs.AddLink("C:\\Docs\\Link", "C:\\Other");
  for (bool recursive : {false, true}) {
    watches.Clear();
    Coverage(recursive).SetLeaveOut(LeaveOut({"C:\\Docs\\Cache"}, true, false));
    coverage_->Start({"C:\\Docs"}, "B:\\bk");
    for (const char* folder : {"C:\\Docs\\Cache", "C:\\Docs\\Cache\\Deep", "C:\\Docs\\Link"})
      EXPECT_FALSE(watches.Has(folder)) << folder;
    coverage_->OnItem("C:\\Docs", "Cache\\c.txt", ItemAction::Modified);
    coverage_->OnItem("C:\\Docs", "Cache", ItemAction::Added);
    coverage_->OnItem("C:\\Docs", "Link", ItemAction::RenamedTo);
    coverage_->OnItem("C:\\Docs", "Link\\o.txt", ItemAction::Added);
    EXPECT_THAT(sink.TakeChanges(), IsEmpty()) << recursive;
  }
  // Nor is one listed again when no watch is left for it.
  watches.Clear();
  watches.limit = 0;
  Coverage(false).SetLeaveOut(LeaveOut({"C:\\Docs\\Cache"}, true, false));
  coverage_->Start({"C:\\Docs"}, "B:\\bk");
  EXPECT_EQ(coverage_->ScannedCount(), 4u);  // Docs, A, A1, B
  fs.AddFile("C:\\Docs\\Cache\\c2.txt", 1);
  After(2s);
  EXPECT_THAT(sink.changes, IsEmpty());
}

// The backup folder inside a listed folder, named otherwise than it is set (another case, "/",
// "."), or set as a link to where it is: its copies are never changes and it gets no watch.
TEST_F(FolderCoverageTest, TheBackupAreaIsNeverWatchedWhateverItsSpelling) {
  struct Case {
    const char* listed;
    const char* backUpPath;
    const char* mirror;  // a folder the pass writes
  } cases[] = {
      {"C:\\Docs", "c:/docs/BACKUP/.", "C:\\Docs\\BackUp\\C\\Docs"},
      {"B:\\", "E:\\lnk", "B:\\bk\\C\\Docs"},
      {"B:\\", "E:\\lnk\\..\\lnk", "B:\\bk\\C\\Docs"},
  };
  MakeTree();
  fs.AddFolder("C:\\Docs\\BackUp");
  fs.AddFolder("C:\\Docs\\BackUp\\C");
  fs.AddFolder("C:\\Docs\\BackUp\\C\\Docs");
  fs.AddFolder("B:\\bk");
  fs.AddFolder("B:\\bk\\C");
  fs.AddFolder("B:\\bk\\C\\Docs");
  fs.AddFolder("B:\\Src");
  fs.AddLink("E:\\lnk", "B:\\bk");
  for (const auto& c : cases) {
    for (bool recursive : {false, true}) {
      watches.Clear();
      Coverage(recursive).Start({c.listed}, c.backUpPath);
      EXPECT_TRUE(watches.Has(c.listed)) << c.backUpPath;
      for (std::string folder = c.mirror; folder.size() > std::string(c.listed).size() + 1;
           folder = std::string(ParentOf(folder))) {
        EXPECT_FALSE(watches.Has(folder)) << c.backUpPath << ": " << folder;
      }
      std::string below = std::string(c.mirror).substr(NormalPath(c.listed).size() + 1);
      fs.AddFile(std::string(c.mirror) + "\\copy.txt", 1);
      fs.AddFolder(std::string(c.mirror) + "\\Made");
      coverage_->OnItem(c.listed, below + "\\copy.txt", ItemAction::Added);
      coverage_->OnItem(c.listed, below + "\\Made", ItemAction::Added);
      EXPECT_THAT(sink.TakeChanges(), IsEmpty()) << c.backUpPath;
      fs.Remove(std::string(c.mirror) + "\\Made");
    }
  }
  // The backup folder listed through a share of it, which no name leads back to: its identity
  // tells.
  files.Share("\\\\srv\\bk", "B:\\bk");
  watches.Clear();
  Coverage(false).Start({"\\\\srv\\bk", "B:\\Src"}, "B:\\bk");
  EXPECT_FALSE(watches.Has("\\\\srv\\bk"));
  EXPECT_TRUE(watches.Has("B:\\Src"));
  EXPECT_THAT(sink.TakeNotes(), IsEmpty());
}

// The watcher's side of the one table the pass runs through too: a listed folder in the backup
// area is neither watched nor told missing, and a file written in it is no change; one outside it
// is watched, and its files are changes.
TEST_F(FolderCoverageTest, TheWatcherLeavesAloneExactlyTheFoldersInTheArea) {
  for (const testing::BackupAreaCase& c : testing::kBackupAreaCases) {
    for (bool recursive : {false, true}) {
      fs = FakeFileSystem();
      watches.Clear();
      testing::MakeBackupAreaTree(fs);
      FolderIdentity folder = files.Identify(c.path);
      ASSERT_TRUE(folder.found) << c.path;
      fs.AddFile(JoinPath(folder.finalPath, "f.txt"), 1);
      Coverage(recursive).Start({c.path}, c.backUpPath);
      EXPECT_THAT(sink.TakeNotes(), IsEmpty()) << c.path;  // never told missing
      EXPECT_EQ(watches.Has(c.path), !c.inArea) << c.path << " / " << c.backUpPath;
      coverage_->OnItem(c.path, "f.txt", ItemAction::Modified);
      EXPECT_EQ(sink.TakeChanges().size(), c.inArea ? 0u : 1u) << c.path << " / " << c.backUpPath;
    }
  }
}

}  // namespace
}  // namespace tv
