/*
 * Checks the start-up settings and folder list kept in a SettingsStore. This covers ReadNumber's
 * parsing rule, the defaults for a fresh user, and how BackUpType and BackUpFreq are validated,
 * with notes returned for the log. It also covers the numbered folder and pattern lists read by
 * ReadNumberedList, the backup folder mark, and the kMaxFolders limit in AppendFolder. The tests
 * load with LoadStartUpSettings and then LoadFolderList, save with SaveStartUpSettings and then
 * SaveFolderList, and use a store that refuses writes to show a failed save keeps the stored list.
 */
#include "settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings/memory_store.h"

namespace tv {
namespace {

using ::testing::IsEmpty;

// After leading whitespace, an optional sign directly followed by digits and an optional fraction
// is read, and the rest is ignored. Halves round to even ("2.5"→2, "3.5"→4, "-2.5"→-2), but "2.51"
// goes to 3. ".5", a space after the sign, or no number give 0, and an exponent is not read
// ("1e3"→1).
TEST(ReadNumber, TakesTheLeadingNumberRoundedHalfToEven) {
  struct Case {
    const char* text;
    int64_t expected;
  } cases[] = {
      {"15", 15},   {"15 minutes", 15}, {"  42", 42}, {"-3", -3},      {"+7", 7},   {"abc", 0},
      {"", 0},      {"1.5", 2},         {"2.5", 2},   {"3.5", 4},      {"2.51", 3}, {"-2.5", -2},
      {"-3.5", -4}, {"0.4", 0},         {".5", 0},    {"12abc34", 12}, {"7.9x", 8}, {"- 5", 0},
      {"1e3", 1},   {"\t9", 9},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadNumber(c.text, INT32_MIN, INT32_MAX), c.expected) << '"' << c.text << '"';
}

// The result is clamped to the given bounds, even for a number too long for any integer type.
TEST(ReadNumber, NumbersBeyondTheFieldReadAsTheNearestBound) {
  EXPECT_EQ(ReadNumber("40000", INT16_MIN, INT16_MAX), INT16_MAX);
  EXPECT_EQ(ReadNumber("-40000", INT16_MIN, INT16_MAX), INT16_MIN);
  EXPECT_EQ(ReadNumber("99999999999999999999999999", INT32_MIN, INT32_MAX), INT32_MAX);
  EXPECT_EQ(ReadNumber("32767", INT16_MIN, INT16_MAX), 32767);
}

// The fields are seeded with other values, so the asserts show that each default was written.
TEST(Settings, FreshUserLoadsTheDefaults) {
  MemoryStore store;
  SettingsRecord record;
  record.backUpPath = "x";
  record.backUpType = BackupMode::Immediately;
  record.folderList = {"stale"};
  EXPECT_THAT(LoadStartUpSettings(store, record), IsEmpty());  // nothing stored is no damage
  LoadFolderList(store, record);
  EXPECT_EQ(record.backUpPath, "c:\\BackUp");
  EXPECT_EQ(record.backUpType, BackupMode::Quick);
  EXPECT_EQ(record.backUpFreq, 60);
  EXPECT_TRUE(record.folderList.empty());
}

// Mode and period are read once into values the program can use: a stored text that gives none
// takes the default, and the log is told.
TEST(Settings, StoredModeAndPeriodThatCannotBeUsedTakeTheDefaultAndAreLogged) {
  // A type must read as 1 to 3 and a period as 1 or more, both through ReadNumber. Otherwise the
  // default is used and one note names the key and its stored text. A missing key takes the
  // default without a note, but stored empty text is noted. "2.5" rounds to 2, and "99999999999"
  // clamps to INT32_MAX, which is accepted.
  struct Case {
    const char* type;  // nullptr: not stored
    const char* freq;
    BackupMode mode;
    int32_t period;
    std::vector<std::string> notes;
  } cases[] = {
      {"1", "60", BackupMode::Quick, 60, {}},
      {"2", "15 minutes", BackupMode::Schedule, 15, {}},
      {" 3", "1", BackupMode::Immediately, 1, {}},
      {"2.5", "2.5", BackupMode::Schedule, 2, {}},  // the number rule: halves to even
      {nullptr, "99999999999", BackupMode::Quick, INT32_MAX, {}},
      {"0",
       nullptr,
       BackupMode::Quick,
       60,
       {"Setting BackUpType \"0\" is not a mode (1 Quick, 2 Schedule, 3 Immediately); the "
        "default, Quick, is used."}},
      {"4",
       "60",
       BackupMode::Quick,
       60,
       {"Setting BackUpType \"4\" is not a mode (1 Quick, 2 Schedule, 3 Immediately); the "
        "default, Quick, is used."}},
      {"abc",
       "30",
       BackupMode::Quick,
       30,
       {"Setting BackUpType \"abc\" is not a mode (1 Quick, 2 Schedule, 3 Immediately); the "
        "default, Quick, is used."}},
      {"2",
       "-5",
       BackupMode::Schedule,
       60,
       {"Setting BackUpFreq \"-5\" is not a period of 1 minute or more; the default, 60, is "
        "used."}},
      {"2",
       "0",
       BackupMode::Schedule,
       60,
       {"Setting BackUpFreq \"0\" is not a period of 1 minute or more; the default, 60, is "
        "used."}},
      {"99999",
       "",
       BackupMode::Quick,
       60,
       {"Setting BackUpType \"99999\" is not a mode (1 Quick, 2 Schedule, 3 Immediately); the "
        "default, Quick, is used.",
        "Setting BackUpFreq \"\" is not a period of 1 minute or more; the default, 60, is "
        "used."}},
  };
  for (const auto& c : cases) {
    MemoryStore store;
    if (c.type) store.Write(kStartUpSection, "BackUpType", c.type);
    if (c.freq) store.Write(kStartUpSection, "BackUpFreq", c.freq);
    SettingsRecord record;
    // These seeds differ from the defaults, so the cases with missing keys prove the default is
    // set rather than the old value kept.
    record.backUpType = BackupMode::Immediately;
    record.backUpFreq = 7;
    std::vector<std::string> notes = LoadStartUpSettings(store, record);
    std::string name = std::string(c.type ? c.type : "-") + " / " + (c.freq ? c.freq : "-");
    EXPECT_EQ(record.backUpType, c.mode) << name;
    EXPECT_EQ(record.backUpFreq, c.period) << name;
    EXPECT_EQ(notes, c.notes) << name;
    // The stored texts stay as they were until the next save writes the values in use.
    if (c.type) {
      EXPECT_EQ(store.Read(kStartUpSection, "BackUpType"), c.type) << name;
    }
    // A save writes the values in use, so a stored text that couldn't be used is replaced by its
    // default's number.
    SaveStartUpSettings(store, record);
    EXPECT_EQ(store.Read(kStartUpSection, "BackUpType"), std::to_string(static_cast<int>(c.mode)))
        << name;
    EXPECT_EQ(store.Read(kStartUpSection, "BackUpFreq"), std::to_string(c.period)) << name;
  }
}

// The Folder2 gap is skipped and the list closes up. The save then numbers from 1, deletes the old
// Folder3 and stores a count of 2.
TEST(Settings, AGapInTheFolderKeysClosesUpAndTheNextSaveRewritesTheSection) {
  MemoryStore store;
  store.Write(kStartUpSection, "Folders", "3");
  store.Write(kFoldersSection, "Folder1", "C:\\One");
  store.Write(kFoldersSection, "Folder3", "C:\\Three");
  SettingsRecord record;
  LoadStartUpSettings(store, record);
  LoadFolderList(store, record);
  EXPECT_EQ(record.folderList, (std::vector<std::string>{"C:\\One", "C:\\Three"}));

  SaveStartUpSettings(store, record);
  SaveFolderList(store, record);
  EXPECT_EQ(store.Read(kFoldersSection, "Folder1"), "C:\\One");
  EXPECT_EQ(store.Read(kFoldersSection, "Folder2"), "C:\\Three");
  EXPECT_EQ(store.Read(kFoldersSection, "Folder3"), std::nullopt);
  EXPECT_EQ(store.Read(kStartUpSection, "Folders"), "2");
}

TEST(Settings, EmptyFolderEntriesAreDropped) {
  MemoryStore store;
  store.Write(kStartUpSection, "Folders", "2");
  store.Write(kFoldersSection, "Folder1", "");
  store.Write(kFoldersSection, "Folder2", "D:\\Work");
  SettingsRecord record;
  LoadStartUpSettings(store, record);
  LoadFolderList(store, record);
  EXPECT_EQ(record.folderList, std::vector<std::string>{"D:\\Work"});
}

// Saving an empty list removes the stale Folder1 and stores Folders as "0". The table lists every
// value a save writes for a default record, including the empty mark with serial "00000000" and
// the five default patterns.
TEST(Settings, SavingAnEmptyListDeletesTheSectionAndStoresZero) {
  MemoryStore store;
  store.Write(kFoldersSection, "Folder1", "C:\\Old");
  SettingsRecord record;
  record.appPath = "C:\\Tools\\";
  record.backUpPath = "D:\\Copies";
  record.backUpType = BackupMode::Schedule;
  record.backUpFreq = 5;
  SaveStartUpSettings(store, record);
  SaveFolderList(store, record);
  MemoryStore::Values expected = {
      {{"Tessvale\\StartUp", "AppPath"}, "C:\\Tools\\"},
      {{"Tessvale\\StartUp", "BackUpPath"}, "D:\\Copies"},
      {{"Tessvale\\StartUp", "Folders"}, "0"},
      // Beside the path: what the backup folder is (none known yet).
      {{"Tessvale\\StartUp", "BackUpId"}, ""},
      {{"Tessvale\\StartUp", "BackUpSerial"}, "00000000"},
      {{"Tessvale\\StartUp", "BackUpLabel"}, ""},
      {{"Tessvale\\StartUp", "BackUpType"}, "2"},
      {{"Tessvale\\StartUp", "BackUpFreq"}, "5"},
      // Beside the specified values: what passes leave out and keep.
      {{"Tessvale\\StartUp", "KeepVersions"}, "2"},
      {{"Tessvale\\StartUp", "LeaveOutHidden"}, "0"},
      {{"Tessvale\\StartUp", "LeaveOutSystem"}, "1"},
      {{"Tessvale\\StartUp", "OverdueDays"}, "3"},
      {{"Tessvale\\StartUp", "RollingCheck"}, "1"},
      {{"Tessvale\\Exclude", "Count"}, "5"},
      {{"Tessvale\\Exclude", "Pattern1"}, "~$*"},
      {{"Tessvale\\Exclude", "Pattern2"}, "Thumbs.db"},
      {{"Tessvale\\Exclude", "Pattern3"}, "desktop.ini"},
      {{"Tessvale\\Exclude", "Pattern4"}, "$RECYCLE.BIN\\"},
      {{"Tessvale\\Exclude", "Pattern5"}, "System Volume Information\\"},
  };
  EXPECT_EQ(store.values(), expected);
}

// The mark is saved beside the path, with the serial as eight uppercase hex digits, and settings
// without mark keys load an empty mark.
TEST(Settings, TheBackupFolderMarkRoundTripsAndOlderSettingsHaveNone) {
  MemoryStore store;
  store.Write(kStartUpSection, "BackUpPath", "E:\\Backup");
  SettingsRecord older;
  LoadStartUpSettings(store, older);
  EXPECT_EQ(older.backUpMark, BackupFolderMark{});
  SettingsRecord record;
  record.backUpPath = "F:\\Backup";
  record.backUpMark = {"0123456789abcdef0123456789abcdef", 0x1234abcd, "BACKUP-STICK"};
  SaveBackupFolder(store, record);
  SettingsRecord loaded;
  LoadStartUpSettings(store, loaded);
  EXPECT_EQ(loaded.backUpPath, "F:\\Backup");
  EXPECT_EQ(loaded.backUpMark, record.backUpMark);
  EXPECT_EQ(store.Read(kStartUpSection, "BackUpSerial"), "1234ABCD");
}

// An uppercase, short or non-hex id, and a serial that isn't hex, each load as no mark at all.
TEST(Settings, AHandEditedIdOrSerialCountsAsNone) {
  for (const char* id : {"xyz", "0123456789ABCDEF0123456789ABCDEF", "0123"}) {
    MemoryStore store;
    store.Write(kStartUpSection, "BackUpId", id);
    store.Write(kStartUpSection, "BackUpSerial", "nonsense");
    SettingsRecord record;
    LoadStartUpSettings(store, record);
    EXPECT_EQ(record.backUpMark.id, "") << id;
    EXPECT_EQ(record.backUpMark.serial, 0u);
  }
}

// A store whose writes fail, as a full or locked registry hive would.
class ReadOnlyStore : public MemoryStore {
 public:
  // Every write through the override fails, so the test seeds values by calling MemoryStore::Write
  // directly.
  bool Write(std::string_view, std::string_view, std::string_view) override { return false; }
};

// The save fails, but the stored Folder1 and Folder2 must keep their old values rather than be
// deleted ahead of the failed writes.
TEST(Settings, AFailingSaveKeepsTheStoredList) {
  ReadOnlyStore store;
  store.MemoryStore::Write(kFoldersSection, "Folder1", "C:\\A");
  store.MemoryStore::Write(kFoldersSection, "Folder2", "C:\\B");
  SettingsRecord record;
  record.folderList = {"C:\\X"};
  SaveFolderList(store, record);
  EXPECT_EQ(store.Read(kFoldersSection, "Folder1"), "C:\\A");
  EXPECT_EQ(store.Read(kFoldersSection, "Folder2"), "C:\\B");
}

// After a save, the folder section holds only Folder1 through FolderN; higher numbers and
// unrelated keys are removed.
TEST(Settings, SavingRemovesEveryOtherValueOfTheFolderSection) {
  MemoryStore store;
  store.Write(kFoldersSection, "Folder1", "C:\\Old1");
  store.Write(kFoldersSection, "Folder7", "C:\\Old7");
  store.Write(kFoldersSection, "Stray", "x");
  SettingsRecord record;
  record.folderList = {"C:\\New"};
  SaveFolderList(store, record);
  MemoryStore::Values expected = {{{"Tessvale\\Folders", "Folder1"}, "C:\\New"}};
  EXPECT_EQ(store.values(), expected);
}

// A stored list is never lost because its count cannot be read: the folder keys that are there
// are read in key order, and a folder added afterwards (the /a: start) is saved after them.
TEST(Settings, AnUnreadableFolderCountStillLoadsAndKeepsTheStoredList) {
  // With no usable count (missing, empty, not a number, negative), the FolderN keys present are
  // read in numeric order, so Folder10 follows Folder2. A readable count limits the read: "5" gets
  // Folder1 and Folder2 but not Folder10. "Folder04" and "Folders" are never items.
  struct Case {
    const char* name;
    std::optional<std::string> count;  // nothing: the value is missing or not text
    std::vector<std::string> loaded;
  } cases[] = {
      {"missing or another value type", std::nullopt, {"C:\\One", "C:\\Two", "C:\\Ten"}},
      {"empty text", "", {"C:\\One", "C:\\Two", "C:\\Ten"}},
      {"not a number", "abc", {"C:\\One", "C:\\Two", "C:\\Ten"}},
      {"negative", "-3", {"C:\\One", "C:\\Two", "C:\\Ten"}},
      {"wrapped by an old save", "-32768", {"C:\\One", "C:\\Two", "C:\\Ten"}},
      {"fewer entries than counted", "5", {"C:\\One", "C:\\Two"}},  // read as counted
      {"a leading number", "2 folders", {"C:\\One", "C:\\Two"}},
      {"zero", "0", {}},
  };
  for (const auto& c : cases) {
    MemoryStore store;
    if (c.count) store.Write(kStartUpSection, "Folders", *c.count);
    store.Write(kFoldersSection, "Folder10", "C:\\Ten");
    store.Write(kFoldersSection, "Folder2", "C:\\Two");
    store.Write(kFoldersSection, "Folder1", "C:\\One");
    store.Write(kFoldersSection, "Folder3", "");  // empty: skipped
    store.Write(kFoldersSection, "Folder04", "C:\\Not a key the save writes");
    store.Write(kFoldersSection, "Folders", "C:\\Neither");
    SettingsRecord record;
    LoadStartUpSettings(store, record);
    LoadFolderList(store, record);
    EXPECT_EQ(record.folderList, c.loaded) << c.name;

    // The added folder goes after the loaded ones, and the reload must give exactly that list,
    // with the count equal to its size.
    ASSERT_TRUE(AppendFolder(record, "D:\\Added")) << c.name;
    SaveStartUpSettings(store, record);
    SaveFolderList(store, record);
    SettingsRecord reloaded;
    LoadStartUpSettings(store, reloaded);
    LoadFolderList(store, reloaded);
    std::vector<std::string> expected = c.loaded;
    expected.push_back("D:\\Added");
    EXPECT_EQ(reloaded.folderList, expected) << c.name;
    EXPECT_EQ(store.Read(kStartUpSection, "Folders"), std::to_string(expected.size())) << c.name;
  }
}

// Both numbered lists read their counts by one rule: damaged counts of the folder list and of
// the pattern list give the same items.
TEST(ReadNumberedList, DamagedCountsReadAlikeForBothLists) {
  struct Case {
    const char* name;
    std::optional<std::string> count;  // nothing: the value is missing
    std::optional<std::vector<std::string>> items;
    bool withItems = true;
  } cases[] = {
      {"missing", std::nullopt, {{"a", "b", "j"}}},
      {"empty text", "", {{"a", "b", "j"}}},
      {"not a number", "many", {{"a", "b", "j"}}},
      {"negative", "-2", {{"a", "b", "j"}}},
      {"wrapped", "-32768", {{"a", "b", "j"}}},
      {"a fraction, rounded", "1.6", {{"a", "b"}}},
      {"a leading number", "1 item", {{"a"}}},
      {"beyond the keys", "4", {{"a", "b"}}},
      {"zero", "0", {std::vector<std::string>{}}},
      {"damaged, no item keys", "x", std::nullopt, false},
      {"counted, no item keys", "2", {std::vector<std::string>{}}, false},
  };
  // Each NumberedList names the sections, the count key and the prefix, so one table checks both
  // lists. The result is nullopt only when the count is unusable and no item key exists, the case
  // where the pattern list falls back to its defaults. A usable count with no item keys gives an
  // empty list instead.
  for (const NumberedList& list : {kFolderListKeys, kPatternListKeys}) {
    for (const auto& c : cases) {
      MemoryStore store;
      std::string prefix(list.prefix);
      if (c.count) store.Write(list.countSection, list.countKey, *c.count);
      if (c.withItems) {
        store.Write(list.section, prefix + "10", "j");
        store.Write(list.section, prefix + "2", "b");
        store.Write(list.section, prefix + "1", "a");
        store.Write(list.section, prefix + "3", "");  // empty: skipped
        store.Write(list.section, prefix + "04", "not a key a save writes");
      }
      EXPECT_EQ(ReadNumberedList(store, list), c.items) << prefix << ": " << c.name;
    }
  }
}

// AppendFolder refuses a folder once the list holds kMaxFolders and leaves the list unchanged, so
// the stored count stays at 32767, as the save shows.
TEST(Settings, TheFolderThatWouldWrapTheCountIsRefused) {
  SettingsRecord record;
  record.folderList.assign(kMaxFolders - 1, "C:\\F");
  EXPECT_TRUE(AppendFolder(record, "C:\\Last"));
  EXPECT_FALSE(AppendFolder(record, "C:\\One too many"));
  EXPECT_EQ(record.folderList.size(), kMaxFolders);
  EXPECT_EQ(record.folderList.back(), "C:\\Last");

  // The full list is saved and read back whole.
  MemoryStore store;
  SaveStartUpSettings(store, record);
  SaveFolderList(store, record);
  // The count is written from the list's size at the time of the save.
  EXPECT_EQ(store.Read(kStartUpSection, "Folders"), "32767");  // counted when saved
  SettingsRecord loaded;
  LoadStartUpSettings(store, loaded);
  LoadFolderList(store, loaded);
  EXPECT_EQ(loaded.folderList.size(), kMaxFolders);
  EXPECT_EQ(loaded.folderList.back(), "C:\\Last");
}

}  // namespace
}  // namespace tv
