#include "settings/settings_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

#include "settings/memory_store.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A store that refuses writes of the keys named in refused.
class RefusingStore : public MemoryStore {
 public:
  bool Write(std::string_view section, std::string_view key, std::string_view value) override {
    if (refused.count(std::string(key))) return false;
    return MemoryStore::Write(section, key, value);
  }
  std::set<std::string> refused;
};

class SettingsServiceTest : public ::testing::Test {
 protected:
  SettingsServiceTest() {
    store.Write(kStartUpSection, "BackUpPath", "D:\\Backup");
    store.Write(kStartUpSection, "BackUpType", "2");
    store.Write(kStartUpSection, "BackUpFreq", "30");
    store.Write(kStartUpSection, "Folders", "1");
    store.Write(kFoldersSection, "Folder1", "C:\\Docs");
    EXPECT_THAT(service.Load(), IsEmpty());
    subscription = service.Subscribe([this](const SettingsRecord& s) { told.push_back(s); });
  }

  RefusingStore store;
  SettingsService service{store, "C:\\Program Files\\Tessvale\\Tessvale.exe"};
  SettingsService::Subscription subscription;
  std::vector<SettingsRecord> told;
};

TEST_F(SettingsServiceTest, LoadsOnceAndGivesCopies) {
  SettingsRecord settings = service.Snapshot();
  EXPECT_EQ(settings.backUpPath, "D:\\Backup");
  EXPECT_EQ(settings.backUpType, BackupMode::Schedule);
  EXPECT_EQ(settings.backUpFreq, 30);
  EXPECT_THAT(settings.folderList, ElementsAre("C:\\Docs"));
  EXPECT_EQ(settings.appPath, "C:\\Program Files\\Tessvale\\Tessvale.exe");
  settings.backUpFreq = 5;  // a copy: the service's settings stay
  EXPECT_EQ(service.Snapshot().backUpFreq, 30);
  EXPECT_THAT(told, IsEmpty());
}

// A window of one process keeps the settings it loaded while a pass of another finds the backup
// drive under another letter and stores it: the window's save must not put the old path back.
TEST_F(SettingsServiceTest, ASaveKeepsTheBackupFolderAnotherProcessStoredSince) {
  const BackupFolderMark stick{"0123456789abcdef0123456789abcdef", 0x1234abcd, "BACKUP-STICK"};
  const struct {
    const char* name;
    std::string chosen;  // the backup folder the window saves; empty: left as loaded
    std::string stored;  // BackUpPath after the save
  } cases[] = {
      {"left as loaded", "", "F:\\Backup"},
      {"chosen in the window", "G:\\Other", "G:\\Other"},
  };
  for (const auto& c : cases) {
    store.Write(kStartUpSection, "BackUpPath", "E:\\Backup");
    SettingsService window(store, "C:\\Tessvale.exe");
    window.Load();
    SettingsService pass(store, "C:\\Tessvale.exe");
    pass.Load();
    SettingsRecord found = pass.Snapshot();
    found.backUpPath = "F:\\Backup";
    found.backUpMark = stick;
    ASSERT_TRUE(pass.Save(found));

    SettingsRecord edited = window.Snapshot();
    edited.folderList.push_back("C:\\More");
    if (!c.chosen.empty()) edited.backUpPath = c.chosen;
    ASSERT_TRUE(window.Save(edited)) << c.name;
    SettingsService reader(store, "C:\\Tessvale.exe");
    reader.Load();
    EXPECT_EQ(reader.Snapshot().backUpPath, c.stored) << c.name;
    EXPECT_THAT(reader.Snapshot().folderList, ElementsAre("C:\\Docs", "C:\\More")) << c.name;
    EXPECT_EQ(window.Snapshot().backUpPath, c.stored) << c.name;  // and what it tells
    if (c.chosen.empty()) {
      EXPECT_EQ(reader.Snapshot().backUpMark, stick) << c.name;
    }
    store.Write(kFoldersSection, "Folder1", "C:\\Docs");
    store.Write(kStartUpSection, "Folders", "1");
    store.DeleteKey(kFoldersSection, "Folder2");
  }
}

TEST_F(SettingsServiceTest, SaveStoresThenTellsEveryoneWhoAsked) {
  SettingsRecord edited = service.Snapshot();
  edited.backUpFreq = 5;
  edited.folderList.push_back("C:\\Music");
  ASSERT_TRUE(service.Save(edited));
  EXPECT_EQ(service.Snapshot().backUpFreq, 5);
  EXPECT_EQ(store.Read(kStartUpSection, "BackUpFreq"), "5");
  EXPECT_EQ(store.Read(kFoldersSection, "Folder2"), "C:\\Music");
  EXPECT_EQ(store.Read(kStartUpSection, "AppPath"), "C:\\Program Files\\Tessvale\\Tessvale.exe");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].backUpFreq, 5);
}

// The folder list window and its Settings dialog edit a copy: closed without saving (the close
// box, Cancel), or with a save the store refuses, the settings everyone else holds stay.
TEST_F(SettingsServiceTest, EditsNotSavedOrRefusedLeaveTheSettingsAsTheyWere) {
  const struct {
    const char* name;
    const char* refusedKey;  // nullptr: the edit is never saved
  } cases[] = {{"closed unsaved", nullptr},
               {"start-up value refused", "BackUpFreq"},
               {"folder refused", "Folder1"},
               {"leave-out pattern refused", "Pattern1"}};
  for (const auto& c : cases) {
    SettingsRecord edited = service.Snapshot();
    edited.backUpFreq = 5;
    edited.backUpType = BackupMode::Immediately;
    edited.folderList = {"C:\\Other"};
    store.refused.clear();
    if (c.refusedKey) {
      store.refused.insert(c.refusedKey);
      EXPECT_FALSE(service.Save(edited)) << c.name;
    }
    SettingsRecord now = service.Snapshot();
    EXPECT_EQ(now.backUpFreq, 30) << c.name;
    EXPECT_EQ(now.backUpType, BackupMode::Schedule) << c.name;
    EXPECT_THAT(now.folderList, ElementsAre("C:\\Docs")) << c.name;
    EXPECT_THAT(told, IsEmpty()) << c.name;
  }
}

// Another process saved: the reload tells the followers (the monitor) the new settings, and the
// copy a window is editing stays as the window left it, to be saved by its Close.
TEST_F(SettingsServiceTest, AReloadTellsTheFollowersAndLeavesWhatAWindowHolds) {
  SettingsRecord window = service.Snapshot();
  window.folderList.push_back("C:\\Music");
  store.Write(kStartUpSection, "BackUpFreq", "10");  // the other process
  EXPECT_THAT(service.Reload(), IsEmpty());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].backUpFreq, 10);
  EXPECT_EQ(service.Snapshot().appPath, "C:\\Program Files\\Tessvale\\Tessvale.exe");
  EXPECT_EQ(window.backUpFreq, 30);
  EXPECT_THAT(window.folderList, ElementsAre("C:\\Docs", "C:\\Music"));
  ASSERT_TRUE(service.Save(window));
  EXPECT_THAT(service.Snapshot().folderList, ElementsAre("C:\\Docs", "C:\\Music"));
}

TEST_F(SettingsServiceTest, AReloadTellsWhatCouldNotBeUsed) {
  store.Write(kStartUpSection, "BackUpType", "9");
  std::vector<std::string> notes = service.Reload();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(service.Snapshot().backUpType, kDefaultMode);
}

TEST_F(SettingsServiceTest, ASubscriptionEndsWhenCancelledOrGone) {
  int second = 0;
  {
    SettingsService::Subscription other =
        service.Subscribe([&](const SettingsRecord&) { ++second; });
    ASSERT_TRUE(service.Save(service.Snapshot()));
    EXPECT_EQ(second, 1);
  }
  ASSERT_TRUE(service.Save(service.Snapshot()));
  EXPECT_EQ(second, 1);
  EXPECT_EQ(told.size(), 2u);
  subscription.Cancel();
  ASSERT_TRUE(service.Save(service.Snapshot()));
  EXPECT_EQ(told.size(), 2u);
}

// A follower may stop following while it is told (the monitor window closing).
TEST_F(SettingsServiceTest, AFollowerMayCancelWhileItIsTold) {
  SettingsService::Subscription self;
  int calls = 0;
  self = service.Subscribe([&](const SettingsRecord&) {
    ++calls;
    self.Cancel();
  });
  ASSERT_TRUE(service.Save(service.Snapshot()));
  ASSERT_TRUE(service.Save(service.Snapshot()));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tv
