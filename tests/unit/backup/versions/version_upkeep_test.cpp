#include "backup/versions/version_upkeep.h"

#include <gtest/gtest.h>
#include <set>

#include "paths/paths.h"
#include "backup/versions/versions.h"
#include "backup/fake_file_system.h"

namespace tv {
namespace {

constexpr int64_t kMinute = kTicksPerMinute;
constexpr int64_t kDay = kTicksPerDay;
constexpr uint64_t kGB = 1ull << 30;
// A Monday, 00:00 UTC: every interval from an hour to a week starts there.
const int64_t kNow = FromUtc({2026, 12, 14, 0, 0, 0});

TEST(VersionsToKeep, AYearOfVersionsEveryTenMinutes) {
  ASSERT_EQ(kNow % (7 * kDay), 0);
  // Version k was replaced k * 10 minutes ago.
  constexpr int kVersions = 54'500;
  std::vector<int64_t> retired;
  for (int k = 0; k < kVersions; ++k) retired.push_back(kNow - k * 10 * kMinute);
  // Each interval keeps its newest version, the smallest k in it.
  std::set<int> expected{0, 1, 2, 3, 4, 5};  // the first hour: every one (30 s apart or more)
  expected.insert(6);                        // first day: hour 1 starts in the first hour's tail
  for (int h = 2; h <= 24; ++h) expected.insert(6 * h - 5);
  expected.insert(144);  // first 30 days: day 1 starts where the first day ends
  for (int d = 2; d <= 30; ++d) expected.insert(144 * d - 143);
  expected.insert(4320);  // then weeks, the fifth cut by the 30 days, up to 365 days
  for (int w = 6; 1008 * w - 1007 < 52'560; ++w) expected.insert(1008 * w - 1007);

  struct Case {
    KeepVersions keep;
    int lastKept;  // versions replaced this many 10 minutes ago or more are gone
  } cases[] = {{KeepVersions::Year, 52'560}, {KeepVersions::Month, 4320}};
  for (const auto& c : cases) {
    std::vector<bool> kept = VersionsToKeep(retired, kNow, c.keep);
    std::set<int> got;
    for (int k = 0; k < kVersions; ++k)
      if (kept[k]) got.insert(k);
    std::set<int> want;
    for (int k : expected)
      if (k < c.lastKept) want.insert(k);
    EXPECT_EQ(got, want) << static_cast<int>(c.keep);
  }
  EXPECT_EQ(expected.size(), 6u + 24 + 30 + 49);
  // Forever goes on by weeks past the year.
  std::vector<bool> forever = VersionsToKeep(retired, kNow, KeepVersions::Forever);
  std::set<int> got;
  for (int k = 0; k < kVersions; ++k)
    if (forever[k]) got.insert(k);
  expected.insert({53'425, 54'433});
  EXPECT_EQ(got, expected);
}

TEST(VersionsToKeep, TheNewestStaysUntilItIsTooOld) {
  struct Case {
    std::vector<int64_t> retired;
    KeepVersions keep;
    std::vector<bool> expected;
  } cases[] = {
      {{kNow - 200 * kDay}, KeepVersions::Year, {true}},
      {{kNow - 200 * kDay}, KeepVersions::Month, {false}},
      {{kNow - 400 * kDay, kNow - 401 * kDay}, KeepVersions::Forever, {true, false}},  // one week
      {{kNow - 10 * kMinute + 10, kNow - 10 * kMinute + 5}, KeepVersions::Year, {true, false}},
      {{kNow + kDay}, KeepVersions::Month, {true}},  // replaced "in the future": the clock was off
  };
  for (const auto& c : cases)
    EXPECT_EQ(VersionsToKeep(c.retired, kNow, c.keep), c.expected) << c.retired.size();
}

TEST(RetiredTimes, EachWhenTheNextOneTookItsPlace) {
  struct Case {
    std::vector<int64_t> stamps;
    std::optional<int64_t> current;
    std::vector<int64_t> expected;
  } cases[] = {
      {{30, 10, 20}, 40, {40, 20, 30}},
      {{10}, std::nullopt, {10}},
      {{10, 10}, 40, {10, 40}},  // the same second twice
      {{50}, 40, {50}},          // the copy went back in time
  };
  for (const auto& c : cases) EXPECT_EQ(RetiredTimes(c.stamps, c.current), c.expected);
}

TEST(ChooseForRoom, OldestFirstNeverWithinSevenDays) {
  const std::vector<KeptVersionFile> versions = {
      {"a", kNow - 8 * kDay, 300'000'000},  {"b", kNow - 30 * kDay, 400'000'000},
      {"c", kNow - 6 * kDay, 900'000'000},  {"d", kNow - 7 * kDay, 100'000'000},
      {"e", kNow - 90 * kDay, 200'000'000},
  };
  struct Case {
    uint64_t freeBytes, driveSize;
    std::vector<size_t> expected;
  } cases[] = {
      {2 * kGB, 10 * kGB, {}},                // room enough: 1 GB wanted
      {kGB - 150'000'000, 10 * kGB, {4}},     // the oldest frees enough
      {kGB - 500'000'000, 10 * kGB, {4, 1}},  // then the next oldest
      {0, 10 * kGB, {4, 1, 0, 3}},            // never c, 6 days old
      {90 * kGB, 2000 * kGB, {4, 1, 0, 3}},   // 5% of a big drive is 100 GB
      {101 * kGB, 2000 * kGB, {}},
      {60'000'000, kGB / 2, {}},               // a small stick wants a tenth of it
      {40'000'000, kGB / 2, {4}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseForRoom(versions, c.freeBytes, c.driveSize, kNow), c.expected) << c.freeBytes;
}

TEST(FindMassChange, MoreThanAHundredAndMoreThanHalfOfOneFolder) {
  struct Case {
    std::vector<TargetTally> targets;
    std::optional<MassChange> expected;
  } cases[] = {
      {{{"C:\\Docs", 800, 412}}, MassChange{"C:\\Docs", 412}},
      {{{"C:\\Docs", 800, 400}}, std::nullopt},  // half is not more than half
      {{{"C:\\Docs", 150, 100}}, std::nullopt},  // 100 is not more than 100
      {{{"C:\\Docs", 150, 101}}, MassChange{"C:\\Docs", 101}},
      {{{"C:\\A", 90, 80}, {"C:\\B", 5'000, 60}}, std::nullopt},  // 140, no folder both
      {{{"C:\\A", 200, 150}, {"C:\\B", 190, 180}}, MassChange{"C:\\B", 180}},
  };
  for (const auto& c : cases) {
    PassReport report;
    report.targets = c.targets;
    EXPECT_EQ(FindMassChange(report), c.expected);
  }
}

TEST(SizeText, UnitsOfTwoToTheTenth) {
  EXPECT_EQ(SizeText(12), "12 bytes");
  EXPECT_EQ(SizeText(1), "1 byte");
  EXPECT_EQ(SizeText(340 * 1024), "340.0 KB");
  EXPECT_EQ(SizeText(1'288'490'189), "1.2 GB");
}

// The versions tree in the fake file system, with a drive whose free space the test sets.
class FakeShelf : public VersionShelf {
 public:
  explicit FakeShelf(testing::FakeFileSystem& fs) : fs_(fs) {}
  uint64_t freeBytes = 100 * kGB, driveSize = 200 * kGB;
  std::vector<std::string> removed;
  std::map<std::string, std::string> texts;
  int64_t* clockToAdvance = nullptr;       // moved on by a minute at every listing when set
  std::map<std::string, int64_t> changed;  // by name: when a version got its name
  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override {
    if (clockToAdvance) *clockToAdvance += kMinute;
    uint32_t error = fs_.List(folder, entries);
    for (auto& entry : entries)
      if (changed.count(entry.name)) entry.changed = changed[entry.name];
    return error;
  }
  bool Remove(const std::string& path) override {
    const auto* node = fs_.Find(path);
    if (!node) return false;
    freeBytes += node->content.size();
    removed.push_back(path);
    fs_.Remove(path);
    return true;
  }
  bool Space(const std::string&, uint64_t& f, uint64_t& s) override {
    f = freeBytes;
    s = driveSize;
    return true;
  }
  std::optional<std::string> ReadText(const std::string& path) override {
    auto it = texts.find(path);
    return it == texts.end() ? std::nullopt : std::optional(it->second);
  }
  bool WriteText(const std::string& path, const std::string& text) override {
    texts[path] = text;
    return true;
  }
  void RemoveAbandonedTemporary(const std::string& path, const TemporaryWriter&) override {
    removed.push_back(path);
  }

 private:
  testing::FakeFileSystem& fs_;
};

class TendVersionsTest : public ::testing::Test {
 protected:
  void AddVersion(const std::string& folder, const std::string& name, int64_t stamp,
                  size_t size = 1) {
    fs.AddFile(JoinPath(folder, VersionFileName(name, stamp)), stamp, std::string(size, 'v'));
  }
  UpkeepReport Tend(KeepVersions keep = KeepVersions::Year) {
    return TendVersions(shelf, "B:\\bk", keep, [this] { return now; });
  }
  void SetUp() override {
    for (const char* folder : {"B:\\bk", "B:\\bk\\C", "B:\\bk\\C\\Docs", kVersions,
                               "B:\\bk\\.Tessvale versions\\C", kDocsVersions})
      fs.AddFolder(folder);
  }
  static constexpr const char* kVersions = "B:\\bk\\.Tessvale versions";
  static constexpr const char* kDocsVersions = "B:\\bk\\.Tessvale versions\\C\\Docs";
  testing::FakeFileSystem fs;
  FakeShelf shelf{fs};
  int64_t now = kNow;
};

TEST_F(TendVersionsTest, ThinsAtMostOnceAnHourFromTheCopysTime) {
  // Each version was replaced by the next one's time: these two within one 30 s.
  constexpr int64_t kSecond = kTicksPerSecond;
  fs.AddFile("B:\\bk\\C\\Docs\\a.txt", kNow - 2 * kMinute + 20 * kSecond);
  AddVersion(kDocsVersions, "a.txt", kNow - 2 * kMinute + 10 * kSecond);
  AddVersion(kDocsVersions, "a.txt", kNow - 2 * kMinute);
  // Unchanged for two years, then overwritten a minute ago: young, kept.
  fs.AddFile("B:\\bk\\C\\Docs\\old.txt", kNow - kMinute);
  AddVersion(kDocsVersions, "old.txt", kNow - 730 * kDay);
  // Replaced a minute ago by a copy from an archive, dated years back: the file's change time
  // tells when.
  fs.AddFile("B:\\bk\\C\\Docs\\restored.txt", kNow - 700 * kDay);
  AddVersion(kDocsVersions, "restored.txt", kNow - 800 * kDay);
  shelf.changed[VersionFileName("restored.txt", kNow - 800 * kDay)] = kNow - kMinute;
  UpkeepReport first = Tend();
  EXPECT_TRUE(first.thinned && first.complete);
  EXPECT_EQ(shelf.removed, std::vector<std::string>{JoinPath(
                               kDocsVersions, VersionFileName("a.txt", kNow - 2 * kMinute))});
  // Within the hour nothing runs; after it, the next thinning does: one per hour by then.
  AddVersion(kDocsVersions, "a.txt", kNow - 2 * kMinute + 5 * kSecond);
  now += 59 * kMinute;
  EXPECT_FALSE(Tend().thinned);
  now += kMinute;
  EXPECT_EQ(Tend().thinnedOut, 1);
  // A clock set back does not hold thinning off.
  now -= 10 * kDay;
  EXPECT_TRUE(Tend().thinned);
}

TEST_F(TendVersionsTest, ACutShortRunGoesOnWhereItStopped) {
  for (const char* name : {"A", "B", "c", "D"}) {
    std::string folder = JoinPath(kDocsVersions, name);
    fs.AddFolder(folder);
    fs.AddFolder(JoinPath("B:\\bk\\C\\Docs", name));
    // Replaced three days ago, within the same day: one of them goes.
    fs.AddFile(JoinPath(JoinPath("B:\\bk\\C\\Docs", name), "f"), kNow - 3 * kDay + kMinute);
    AddVersion(folder, "f", kNow - 3 * kDay);
    AddVersion(folder, "f", kNow - 3 * kDay - kMinute);
  }
  shelf.clockToAdvance = &now;  // each listing takes a minute: the run stops after one folder
  std::vector<size_t> removedAfter;
  for (int run = 0; run < 8 && !Tend().complete; ++run)
    removedAfter.push_back(shelf.removed.size());
  std::vector<std::string> folders;
  for (const auto& path : shelf.removed) folders.push_back(path.substr(0, path.rfind('\\')));
  std::vector<std::string> expected;
  for (const char* name : {"A", "B", "c", "D"}) expected.push_back(JoinPath(kDocsVersions, name));
  EXPECT_EQ(folders, expected);        // each once, in order
  EXPECT_GE(removedAfter.size(), 4u);  // a run per folder at most
}

TEST_F(TendVersionsTest, RoomRemovesTheOldestOlderThanAWeek) {
  fs.AddFile("B:\\bk\\C\\Docs\\a.txt", kNow);
  AddVersion(kDocsVersions, "a.txt", kNow - 60 * kDay, 300);  // retired 40 days ago
  AddVersion(kDocsVersions, "a.txt", kNow - 40 * kDay, 200);  // retired 3 days ago
  AddVersion(kDocsVersions, "a.txt", kNow - 3 * kDay, 100);   // retired now
  shelf.driveSize = 10 * kGB;
  shelf.freeBytes = kGB - 100;
  UpkeepReport report = Tend(KeepVersions::Forever);
  EXPECT_EQ(report.removedForRoom, 1);
  EXPECT_EQ(report.roomBytes, 300u);
  EXPECT_FALSE(report.stillShort);
  EXPECT_EQ(UpkeepLogLines(report),
            std::vector<std::string>{"Removed 1 older version, 300 bytes to keep room on the "
                                     "backup drive"});
  shelf.freeBytes = 0;
  report = Tend(KeepVersions::Forever);
  EXPECT_EQ(report.removedForRoom, 0);  // the rest are younger than a week
  EXPECT_TRUE(report.stillShort);
}

TEST_F(TendVersionsTest, OffLeavesEverything) {
  AddVersion(kDocsVersions, "a.txt", kNow - 900 * kDay);
  shelf.freeBytes = 0;
  UpkeepReport report = Tend(KeepVersions::Off);
  EXPECT_FALSE(report.thinned);
  EXPECT_TRUE(shelf.removed.empty());
}

}  // namespace
}  // namespace tv
