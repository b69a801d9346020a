// The record of what the copies were made from, on real files: where it is kept, how it is
// replaced, the marker in the backup folder, and passes that use it to leave the backup side
// unlisted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>

#include "backup/medium/copy_record_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_walk.h"
#include "backup/pass/copy_pool.h"
#include "backup/pass/listing_prefetch.h"
#include "backup/restore/restore_index.h"
#include "backup/temp_tree.h"
#include "backup/versions/version_shelf_win.h"
#include "backup/versions/versions.h"
#include "paths/paths.h"
#include "platform/win/text_win.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using namespace tv::testing;

constexpr int64_t kTime = 13'300'000'000 * kTicksPerSecond;

class CopyRecordStoreTest : public SourceAndBackupTest {
 protected:
  std::string records = tree.Path("app data\\Copy records");  // not there yet
  WinCopyRecordStore store{win::Widen(records)};
  CopyRecordScope scope{7, 42, "c:\\bk", false, {}};
};

TEST_F(CopyRecordStoreTest, EachBackupFolderHasOneRecordReplacedWhole) {
  EXPECT_FALSE(store.Load(scope));
  ASSERT_TRUE(store.Save(scope, "first"));
  ASSERT_TRUE(store.Save(scope, std::string(3 << 20, 'r')));  // larger than one write
  EXPECT_EQ(store.Load(scope), std::string(3 << 20, 'r'));
  ASSERT_TRUE(store.Save(scope, "second"));
  EXPECT_EQ(store.Load(scope), "second");
  // Renamed into place: no temporary file stays beside it.
  std::string name = win::Narrow(store.RecordPath(scope).substr(records.size() + 1));
  EXPECT_THAT(Names(records), ElementsAre(name));

  for (auto change :
       {+[](CopyRecordScope& s) { s.volume = 8; }, +[](CopyRecordScope& s) { s.index = 43; },
        +[](CopyRecordScope& s) { s.folder = "\\\\nas\\backup\\bk"; }}) {
    CopyRecordScope other = scope;
    change(other);
    EXPECT_NE(store.RecordPath(other), store.RecordPath(scope));
    EXPECT_FALSE(store.Load(other));
  }
  EXPECT_TRUE(store.Forget(scope));
  EXPECT_FALSE(store.Load(scope));
  EXPECT_TRUE(store.Forget(scope));  // nothing left to forget
}

TEST_F(CopyRecordStoreTest, WithoutALocalFolderNothingIsKept) {
  WinCopyRecordStore nowhere{std::wstring()};
  EXPECT_FALSE(nowhere.Save(scope, "x"));
  EXPECT_FALSE(nowhere.Load(scope));
  EXPECT_TRUE(nowhere.Forget(scope));
}

TEST_F(CopyRecordStoreTest, TheMarkerIsAHiddenFileInTheBackupFolderWrittenOver) {
  EXPECT_FALSE(store.ReadMarker(backup));
  ASSERT_TRUE(store.WriteMarker(backup, "a long first pass id"));
  ASSERT_TRUE(store.WriteMarker(backup, "second"));
  EXPECT_EQ(store.ReadMarker(backup), "second");
  std::string marker = JoinPath(backup, kPassMarkerName);
  DWORD attributes = GetFileAttributesW(win::ExtendedPath(marker).c_str());
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_THAT(Names(backup), ElementsAre(std::string(kPassMarkerName)));
  // A backup folder that is gone has no marker, and gets none.
  EXPECT_FALSE(store.WriteMarker(tree.Path("gone"), "x"));
  EXPECT_FALSE(store.ReadMarker(tree.Path("gone")));

  // A link planted in the marker's place is replaced, never written through; a folder there
  // is no marker.
  std::string elsewhere = tree.Path("elsewhere.txt");
  WriteText(elsewhere, "keep me");
  DeleteFileW(win::ExtendedPath(marker).c_str());
  ASSERT_TRUE(RunShell("ln -s '" + UnixPath(elsewhere) + "' '" + UnixPath(marker) + "'"));
  EXPECT_TRUE(store.WriteMarker(backup, "third"));
  EXPECT_EQ(ReadText(elsewhere), "keep me");
  EXPECT_EQ(store.ReadMarker(backup), "third");
  DeleteFileW(win::ExtendedPath(marker).c_str());
  MakeFolders(marker);
  EXPECT_FALSE(store.WriteMarker(backup, "fourth"));
  EXPECT_FALSE(store.ReadMarker(backup));

  EXPECT_NE(store.NewPassId(), store.NewPassId());
  EXPECT_EQ(store.NewPassId().size(), 32u);
}

// Counts the listings of folders in the backup.
class CountingFileSystem : public WinFileSystem {
 public:
  explicit CountingFileSystem(std::string backup) : backup_(std::move(backup)) {}
  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override {
    if (IsSameOrInside(folder, backup_)) {
      std::lock_guard lock(mutex_);
      backupListings_.push_back(folder.substr(backup_.size()));
    }
    return WinFileSystem::List(folder, entries);
  }
  std::vector<std::string> BackupListings() {
    std::lock_guard lock(mutex_);
    return backupListings_;
  }

 private:
  std::string backup_;
  std::mutex mutex_;
  std::vector<std::string> backupListings_;
};

class RecordedPassTest : public CopyRecordStoreTest {
 protected:
  void SetUp() override {
    CopyRecordStoreTest::SetUp();
    MakeFolders(source + "\\Sub");
    WriteText(source + "\\a.txt", "alpha");
    WriteText(source + "\\Sub\\b.txt", "beta");
    SetModifiedTicks(source + "\\a.txt", kTime);
    SetModifiedTicks(source + "\\Sub\\b.txt", kTime);
  }
  // A pass as the program runs it: copies on a pool, folders listed ahead.
  PassReport Pass() {
    CountingFileSystem fs(backup);
    PassRecord record(store);
    CopyPool pool(2);
    ListingPrefetch listings(fs, 2);
    NullProgress progress;
    BackupWalk walk(fs, progress, &pool, &listings);
    walk.UseRecord(&record);
    PassReport report = walk.RunTargets(WholeTrees({source}), backup);
    listed = fs.BackupListings();
    trust = record.trust();
    return report;
  }
  std::string CopyFolder(const std::string& relative = "") const {
    std::string folder = DestinationFolder(backup, source).substr(backup.size());
    return relative.empty() ? folder : folder + "\\" + relative;
  }

  std::vector<std::string> listed;
  RecordTrust trust = RecordTrust::None;
};

TEST_F(RecordedPassTest, APassWithNothingToCopyListsNoFolderOfTheBackup) {
  EXPECT_EQ(Pass().filesCopied, 2);
  EXPECT_EQ(store.ReadMarker(backup)->size(), 32u);
  EXPECT_EQ(Pass().filesCopied, 0);  // lists the folders copied into once more
  EXPECT_EQ(trust, RecordTrust::Trusted);

  PassReport report = Pass();
  EXPECT_EQ(report.filesCopied, 0);
  EXPECT_EQ(report.filesSeen, 2);
  EXPECT_THAT(report.failures, IsEmpty());
  EXPECT_THAT(listed, IsEmpty());

  // The marker is nobody's copy: a restore never shows it.
  RestoreIndexSource where{backup, {}};
  WinFileSystem files;
  RestoreIndexResult index = BuildRestoreIndex(files, where, 1);
  EXPECT_EQ(index.index.FileCount(), 2u);
  EXPECT_THAT(index.index.Find("~tv", 10), IsEmpty());
}

// The Restore window finds the record a pass left, by the backup folder as the settings name it,
// and shows from it what a listing shows (its copies dated from the record, as the window dates
// them): names as written, the copies' stamps, when the pass made each.
TEST_F(RecordedPassTest, TheRestoreWindowShowsTheBackupFromTheRecord) {
  Pass();
  RestoreIndexSource where{
      backup + "\\", {}, [](const std::string& path) { return WinVersionShelf().ReadText(path); }};
  WinFileSystem files;
  std::optional<RestoreIndexResult> recorded = RecordedRestoreIndex(files, store, where, 2);
  ASSERT_TRUE(recorded);
  RestoreIndexResult listed = BuildRestoreIndex(files, where, 2);
  ASSERT_EQ(listed.error, 0u);
  DateCopies(files, store, listed.index);
  EXPECT_EQ(recorded->index.FileCount(), 2u);
  EXPECT_EQ(recorded->index.Digest(), listed.index.Digest());
  std::string b = source + "\\Sub\\b.txt";
  auto place = recorded->index.Locate(b);
  ASSERT_TRUE(place && place->file);
  EXPECT_EQ(recorded->index.OriginalFilePath(*place->file), b);
  EXPECT_GT(recorded->index.FileAt(*place->file).versions.front().backedUp, 0);

  // A version no record tells of comes with the listing; once the window has kept what that
  // found, the next opening shows it at once.
  std::string versions = *VersionFolder(backup, DestinationFolder(backup, source));
  MakeFolders(versions);
  std::string kept = versions + "\\" + VersionFileName("a.txt", kTime - kTicksPerSecond);
  WriteText(kept, "older alpha");
  SetModifiedTicks(kept, kTime - kTicksPerSecond);
  listed = BuildRestoreIndex(files, where, 2);
  DateCopies(files, store, listed.index);
  EXPECT_EQ(listed.index.KeptVersionCount(), 1u);
  EXPECT_EQ(RecordedRestoreIndex(files, store, where, 2)->index.KeptVersionCount(), 0u);
  KeepListedVersions(files, store, listed);
  recorded = RecordedRestoreIndex(files, store, where, 2);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->index.Digest(), listed.index.Digest());

  WriteText(backup + "\\" + std::string(kPassMarkerName), "another pass");
  EXPECT_FALSE(RecordedRestoreIndex(files, store, where, 2));
}

TEST_F(RecordedPassTest, AnEditIsCopiedAndALostRecordCostsOneFullListing) {
  Pass();
  Pass();
  // Saved again, same size, a second later.
  WriteText(source + "\\Sub\\b.txt", "BETA");
  SetModifiedTicks(source + "\\Sub\\b.txt", kTime + kTicksPerSecond);
  EXPECT_EQ(Pass().filesCopied, 1);
  EXPECT_THAT(listed, ElementsAre(CopyFolder("Sub")));
  EXPECT_EQ(ReadText(JoinPath(backup, CopyFolder("Sub\\b.txt"))), "BETA");

  for (const auto& name : Names(records)) DeleteFileW(win::Widen(records + "\\" + name).c_str());
  EXPECT_EQ(Pass().filesCopied, 0);
  EXPECT_EQ(trust, RecordTrust::None);
  EXPECT_THAT(listed, UnorderedElementsAre(CopyFolder(), CopyFolder("Sub")));

  // The marker removed from the backup folder: the same.
  Pass();
  DeleteFileW(win::ExtendedPath(JoinPath(backup, kPassMarkerName)).c_str());
  Pass();
  EXPECT_EQ(trust, RecordTrust::MarkerDiffers);
  EXPECT_THAT(listed, UnorderedElementsAre(CopyFolder(), CopyFolder("Sub")));
}

}  // namespace
}  // namespace tv
