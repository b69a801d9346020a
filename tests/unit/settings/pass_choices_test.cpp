/*
 * Checks how the pass choices are saved to and loaded from a MemoryStore: the leave-out patterns,
 * the system and hidden switches, KeepVersions, the overdue days and the rolling check. Loaded
 * seeds a record with values unlike the defaults, then runs LoadStartUpSettings and
 * LoadFolderList, so each test shows whether the loaders replaced every field. The cases cover
 * stores that have nothing, full round trips, a list that shrinks between saves, and damaged or
 * hand-edited text.
 */
#include <gtest/gtest.h>

#include "settings/memory_store.h"
#include "settings/settings.h"

namespace tv {
namespace {

// Every seeded value differs from its default, so a loader that left a field untouched would fail
// the default checks.
SettingsRecord Loaded(SettingsStore& store) {
  SettingsRecord record;
  record.leaveOutPatterns = {"stale"};
  record.leaveOutSystem = false;
  record.leaveOutHidden = true;
  record.keepVersions = KeepVersions::Off;
  LoadStartUpSettings(store, record);
  LoadFolderList(store, record);
  return record;
}

TEST(PassChoices, NewAndOlderSettingsGetTheDefaults) {
  MemoryStore fresh;
  MemoryStore older;  // saved before these values existed
  older.Write(kStartUpSection, "BackUpPath", "D:\\Copies");
  older.Write(kStartUpSection, "Folders", "1");
  older.Write(kFoldersSection, "Folder1", "C:\\Docs");
  // A store with nothing in it, and one written before these keys existed, must both load to the
  // same defaults.
  for (MemoryStore* store : {&fresh, &older}) {
    SettingsRecord record = Loaded(*store);
    EXPECT_EQ(record.leaveOutPatterns, DefaultLeaveOutPatterns());
    EXPECT_TRUE(record.leaveOutSystem);
    EXPECT_FALSE(record.leaveOutHidden);
    EXPECT_EQ(record.keepVersions, KeepVersions::Year);
    EXPECT_EQ(record.overdueDays, 3);
    EXPECT_TRUE(record.rollingCheck);
  }
  // The folder patterns in the default list end in "\"; the others are names or name patterns.
  EXPECT_EQ(DefaultLeaveOutPatterns(),
            (std::vector<std::string>{"~$*", "Thumbs.db", "desktop.ini", "$RECYCLE.BIN\\",
                                      "System Volume Information\\"}));
}

// Every KeepVersions value must survive save and load, with both a full pattern list and an empty
// one. The empty list must load as empty, not as the defaults, and KeepVersions is stored as its
// enum number.
TEST(PassChoices, RoundTripIncludingAnEmptyList) {
  for (const auto& patterns : std::vector<std::vector<std::string>>{
           {"node_modules\\", "*.tmp", "C:\\Docs\\Build\\", "\\\\nas\\share\\cache\\"}, {}}) {
    for (KeepVersions keep :
         {KeepVersions::Off, KeepVersions::Month, KeepVersions::Year, KeepVersions::Forever}) {
      MemoryStore store;
      SettingsRecord record;
      record.leaveOutPatterns = patterns;
      record.leaveOutSystem = false;
      record.leaveOutHidden = true;
      record.keepVersions = keep;
      SaveStartUpSettings(store, record);
      SaveFolderList(store, record);
      SettingsRecord loaded = Loaded(store);
      EXPECT_EQ(loaded.leaveOutPatterns, patterns);
      EXPECT_FALSE(loaded.leaveOutSystem);
      EXPECT_TRUE(loaded.leaveOutHidden);
      EXPECT_EQ(loaded.keepVersions, keep);
      EXPECT_EQ(store.Read(kStartUpSection, "KeepVersions"),
                std::to_string(static_cast<int>(keep)));
    }
  }
}

// A save rewrites the Exclude section to hold Count and the current PatternN keys only, so
// Pattern2 and Pattern3 from the longer save must be gone.
TEST(PassChoices, AShorterListLeavesNoOldPatternBehind) {
  MemoryStore store;
  SettingsRecord record;
  record.leaveOutPatterns = {"a", "b", "c"};
  SaveStartUpSettings(store, record);
  record.leaveOutPatterns = {"z"};
  SaveStartUpSettings(store, record);
  EXPECT_EQ(store.Keys(kExcludeSection), (std::vector<std::string>{"Count", "Pattern1"}));
  EXPECT_EQ(Loaded(store).leaveOutPatterns, (std::vector<std::string>{"z"}));
}

// Hand-edited or damaged values: the list is never lost, and unusable values give the default.
TEST(PassChoices, DamagedValues) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> exclude;  // key, value
    std::vector<std::string> patterns;
  };
  // With no usable count, the PatternN keys present are read in numeric order (1, 2, 10). A usable
  // count (0.6 rounds to 1) limits the numbers read and skips gaps. Values are trimmed and blank
  // ones dropped. A prefix in another case counts ("pattern2"), but a leading zero, a letter or no
  // number does not. A damaged count with no item key gives the defaults.
  for (const Case& c : std::vector<Case>{
           {"CountMissing",
            {{"Pattern2", "b"}, {"Pattern1", "a"}, {"Pattern10", "j"}},
            {"a", "b", "j"}},
           {"CountNotANumber",
            {{"Count", "many"}, {"Pattern1", "a"}, {"Pattern3", "c"}},
            {"a", "c"}},
           {"CountNegative", {{"Count", "-2"}, {"Pattern1", "a"}}, {"a"}},
           {"CountFraction", {{"Count", "0.6"}, {"Pattern1", "a"}}, {"a"}},
           {"CountShortOfTheKeys", {{"Count", "1"}, {"Pattern1", "a"}, {"Pattern2", "b"}}, {"a"}},
           {"CountBeyondTheKeys",
            {{"Count", "5"}, {"Pattern1", "a"}, {"Pattern4", "d"}},
            {"a", "d"}},
           {"BlankEntriesSkipped", {{"Count", "3"}, {"Pattern1", " "}, {"Pattern2", " b "}}, {"b"}},
           {"OtherNamesIgnored",
            {{"Pattern", "x"}, {"Pattern01", "y"}, {"PatternA", "z"}, {"pattern2", "b"}},
            {"b"}},
           {"EmptiedByTheUser", {{"Count", "0"}}, {}},
           {"KeyWithNothingUsable", {{"Count", "x"}, {"Other", "y"}}, DefaultLeaveOutPatterns()},
       }) {
    MemoryStore store;
    for (const auto& [key, value] : c.exclude) store.Write(kExcludeSection, key, value);
    EXPECT_EQ(Loaded(store).leaveOutPatterns, c.patterns) << c.name;
  }
}

// Each text here is outside 0 and 1 for the switches or outside 0 to 3 for KeepVersions, or is no
// number, so every field takes its default.
TEST(PassChoices, DamagedSwitchesAndVersionsChoiceGiveTheDefaults) {
  for (const char* text : {"", "2", "yes", "-1", "4", "1.5", "abc"}) {
    MemoryStore store;
    store.Write(kStartUpSection, "LeaveOutSystem", text);
    store.Write(kStartUpSection, "LeaveOutHidden", text);
    store.Write(kStartUpSection, "KeepVersions", text);
    SettingsRecord record = Loaded(store);
    EXPECT_TRUE(record.leaveOutSystem) << text;
    EXPECT_FALSE(record.leaveOutHidden) << text;
    EXPECT_EQ(record.keepVersions, KeepVersions::Year) << text;
  }
  MemoryStore store;
  // Surrounding spaces are allowed: " 0 " turns the switch off and "3 " reads as Forever.
  store.Write(kStartUpSection, "LeaveOutSystem", " 0 ");
  store.Write(kStartUpSection, "KeepVersions", "3 ");
  EXPECT_FALSE(Loaded(store).leaveOutSystem);
  EXPECT_EQ(Loaded(store).keepVersions, KeepVersions::Forever);
}

// "Warn when nothing was backed up for N days": stored beside the specified values, 0 turns it
// off, and a value that is no number gives the default.
TEST(PassChoices, OverdueDaysAreStoredAndReadBack) {
  const struct {
    const char* stored;
    int32_t days;
  } cases[] = {{"0", 0}, {"7", 7}, {" 14 ", 14}, {"abc", 3}, {"", 3}, {"-2", 0}, {"9999", 365}};
  for (const auto& c : cases) {
    MemoryStore store;
    store.Write(kStartUpSection, "OverdueDays", c.stored);
    EXPECT_EQ(Loaded(store).overdueDays, c.days) << c.stored;
  }
  MemoryStore store;
  SettingsRecord record;
  record.overdueDays = 0;
  // A zero is written as "0" and read back as 0, so "off" survives a reload instead of falling
  // back to 3.
  SavePassChoices(store, record);
  EXPECT_EQ(store.Read(kStartUpSection, "OverdueDays"), "0");
  EXPECT_EQ(Loaded(store).overdueDays, 0);
}

// "Check the backup's copies regularly": on unless it was turned off; a damaged value is on.
TEST(PassChoices, TheRollingCheckIsStoredAndReadBack) {
  const struct {
    const char* stored;
    bool on;
  } cases[] = {{"0", false}, {"1", true}, {" 0 ", false}, {"x", true}, {"", true}};
  for (const auto& c : cases) {
    MemoryStore store;
    store.Write(kStartUpSection, "RollingCheck", c.stored);
    EXPECT_EQ(Loaded(store).rollingCheck, c.on) << c.stored;
  }
  MemoryStore store;
  SettingsRecord record;
  record.rollingCheck = false;
  SavePassChoices(store, record);
  EXPECT_EQ(store.Read(kStartUpSection, "RollingCheck"), "0");
  EXPECT_FALSE(Loaded(store).rollingCheck);
}

}  // namespace
}  // namespace tv
