#include "watch/watch_coverage.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

class CoverageScheduleTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now{};
  CoverageSchedule schedule{[this] { return now; }, {1000ms, 2000ms, 60000ms}};
};

TEST_F(CoverageScheduleTest, WaitsForNothingWhenNothingNeedsChecking) {
  EXPECT_EQ(schedule.UntilNext(false, false), std::nullopt);
  EXPECT_EQ(schedule.UntilNext(true, false), milliseconds(1000));
  EXPECT_EQ(schedule.UntilNext(false, true), milliseconds(2000));
  EXPECT_EQ(schedule.UntilNext(true, true), milliseconds(1000));
  now += 300us;  // rounded up: never woken just before it is due
  EXPECT_EQ(schedule.UntilNext(true, false), milliseconds(1000));
}

TEST_F(CoverageScheduleTest, ChecksListedFoldersEveryPeriod) {
  EXPECT_FALSE(schedule.TakeListedFolderCheck());
  now += 999ms;
  EXPECT_FALSE(schedule.TakeListedFolderCheck());
  now += 1ms;
  EXPECT_TRUE(schedule.TakeListedFolderCheck());
  EXPECT_FALSE(schedule.TakeListedFolderCheck());
  EXPECT_EQ(schedule.UntilNext(true, false), milliseconds(1000));
  now += 5000ms;  // late: one check, counted from now, not five to catch up
  EXPECT_TRUE(schedule.TakeListedFolderCheck());
  EXPECT_FALSE(schedule.TakeListedFolderCheck());
  EXPECT_EQ(schedule.UntilNext(true, false), milliseconds(1000));
}

// The pause after a scan keeps scanning to a small share of the time, and a folder without a
// watch is still looked at at least once a minute.
TEST_F(CoverageScheduleTest, ScanPeriodFollowsTheScansCost) {
  struct Case {
    milliseconds took, period;
  } cases[] = {
      {0ms, 2000ms}, {10ms, 2000ms}, {100ms, 5000ms}, {1000ms, 50000ms}, {5000ms, 60000ms}};
  for (const auto& c : cases) {
    now += 60s;
    ASSERT_TRUE(schedule.TakeScan());
    now += c.took;
    schedule.ScanTook(c.took);
    EXPECT_EQ(schedule.scanPeriod(), c.period) << c.took.count();
    EXPECT_EQ(schedule.UntilNext(false, true), c.period);
    now += c.period - 1ms;
    EXPECT_FALSE(schedule.TakeScan());
    now += 1ms;
    EXPECT_TRUE(schedule.TakeScan());
  }
}

TEST(DecideListedFolder, WatchesWhatIsThereAndDropsWhatIsGone) {
  using A = ListedFolderAction;
  auto id = [](uint64_t volume, uint64_t index) {
    FolderIdentity identity;
    identity.found = true;
    identity.volume = volume;
    identity.index = index;
    return identity;
  };
  const FolderIdentity first = id(7, 100), second = id(7, 101), otherDrive = id(8, 100);
  const std::optional<FolderIdentity> none;
  struct Case {
    const char* name;
    std::optional<FolderIdentity> known;
    bool covered;
    std::optional<FolderIdentity> now;
    A action;
  } cases[] = {
      {"still missing", none, false, none, A::None},
      {"made after the start", none, false, first, A::Watch},
      {"unchanged", first, true, first, A::Keep},
      {"deleted", first, true, none, A::Unwatch},
      {"deleted and made again", first, true, second, A::Rewatch},
      {"same index on another volume", first, true, otherDrive, A::Rewatch},
      {"its watches failed", first, false, first, A::Rewatch},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecideListedFolder(c.known, c.covered, c.now), c.action) << c.name;
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

FolderEntry Entry(std::string name, bool folder, int64_t modified, uint64_t size = 0) {
  FolderEntry entry;
  entry.name = std::move(name);
  entry.isFolder = folder;
  entry.stamp = {modified, size};
  return entry;
}

// What a pass passes over (what it leaves out, links) is no change and needs no watch.
TEST(ListingOf, SeesWhatAPassSeesWhateverTheOrder) {
  const LeaveOut leaveOut;  // the defaults: system items and temporary copies
  FolderEntry system = Entry("s.txt", false, 1), link = Entry("link", true, 1);
  system.system = true;  // left out by default, as a pass does
  link.isLink = true;
  const std::vector<FolderEntry> entries = {Entry("a.txt", false, 5, 10), Entry("Sub", true, 3),
                                            system, link};
  Listing listing = ListingOf("C:\\", entries, leaveOut);
  EXPECT_EQ(listing.subfolders, std::vector<std::string>{"C:\\Sub"});
  EXPECT_EQ(ListingOf("C:\\", {entries[1], entries[0]}, leaveOut).digest, listing.digest);
  EXPECT_EQ(ListingOf("C:\\", {entries[0], entries[1]}, leaveOut).digest, listing.digest);

  struct Case {
    const char* name;
    std::vector<FolderEntry> entries;
  } changed[] = {
      {"newer time", {Entry("a.txt", false, 6, 10), Entry("Sub", true, 3)}},
      {"other size", {Entry("a.txt", false, 5, 11), Entry("Sub", true, 3)}},
      {"renamed", {Entry("b.txt", false, 5, 10), Entry("Sub", true, 3)}},
      {"removed", {Entry("Sub", true, 3)}},
  };
  for (const auto& c : changed)
    EXPECT_NE(ListingOf("C:\\", c.entries, leaveOut).digest, listing.digest) << c.name;

  EXPECT_EQ(KindOf(std::nullopt, "C:\\x", leaveOut), ItemKind::Gone);
  EXPECT_EQ(KindOf(entries[0], "C:\\a.txt", leaveOut), ItemKind::File);
  EXPECT_EQ(KindOf(entries[1], "C:\\Sub", leaveOut), ItemKind::Folder);
  EXPECT_EQ(KindOf(system, "C:\\s.txt", leaveOut), ItemKind::PassedOver);
  EXPECT_EQ(KindOf(link, "C:\\link", leaveOut), ItemKind::PassedOver);
}

// A burst of changes is handed on once it is over, or once it has lasted too long.
TEST(ChangeSettle, HandsOnABurstOnceItIsQuietOrHasLastedTooLong) {
  using namespace std::chrono_literals;
  auto now = std::chrono::steady_clock::time_point{};
  CoveragePeriods periods;
  periods.settleQuiet = 400ms;
  periods.settleLongest = 5000ms;
  ChangeSettle settle([&] { return now; }, periods);
  EXPECT_EQ(settle.UntilDue(), std::nullopt);
  EXPECT_FALSE(settle.TakeDue());

  settle.Changed();  // a temporary file written
  now += 100ms;
  settle.Changed();  // renamed over the document
  EXPECT_EQ(settle.UntilDue(), 400ms);
  now += 399ms;
  EXPECT_FALSE(settle.TakeDue());
  now += 1ms;
  EXPECT_TRUE(settle.TakeDue());
  EXPECT_FALSE(settle.TakeDue());
  EXPECT_EQ(settle.UntilDue(), std::nullopt);

  // Changes that never stop are handed on every 5 s all the same.
  settle.Changed();
  for (int i = 0; i < 16; ++i) {
    now += 300ms;
    settle.Changed();
    if (i < 15) {
      EXPECT_FALSE(settle.TakeDue()) << i;
    }
  }
  now += 200ms;
  EXPECT_TRUE(settle.TakeDue());
}

}  // namespace
}  // namespace tv
