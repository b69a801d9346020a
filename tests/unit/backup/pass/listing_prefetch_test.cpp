/*
 * Tests ListingPrefetch, which makes folder listings ahead of need while the caller goes on.
 * Request starts a listing; a second Request for the same folder does not list it again. Take
 * hands over the listing once, waiting if it is still being made and listing afresh if none is
 * held. Clear drops listings not yet taken. A hook on the locked system counts how often each
 * folder is really listed.
 */
#include "backup/pass/listing_prefetch.h"

#include <atomic>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

#include "backup/fake_file_system.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using testing::FakeFileSystem;
using testing::LockedFileSystem;

// How long Take waits between calls of the callback it is given.
constexpr std::chrono::milliseconds kSlice{1};

std::vector<std::string> Names(const ListingPrefetch::Listing& listing) {
  std::vector<std::string> names;
  for (const auto& entry : listing.entries) names.push_back(entry.name);
  return names;
}

class ListingPrefetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.AddFolder("C:\\Docs");
    fs.AddFile("C:\\Docs\\a.txt", 1);
    // Listings may run off the test thread, so the counts are guarded by mutex.
    locked.onList = [this](const std::string& folder) {
      std::lock_guard lock(mutex);
      ++listed[folder];
    };
  }
  int TimesListed(const std::string& folder) {
    std::lock_guard lock(mutex);
    return listed[folder];
  }
  FakeFileSystem fs;
  LockedFileSystem locked{fs};
  std::mutex mutex;
  std::map<std::string, int> listed;
};

TEST_F(ListingPrefetchTest, GivesEachListingOnceWhetherAskedAheadOrNot) {
  ListingPrefetch prefetch(locked, 2);
  prefetch.Request("C:\\Docs");
  prefetch.Request("C:\\Docs");  // asked twice, listed once
  // A missing folder is requested too; its error is kept for Take.
  prefetch.Request("C:\\Missing");
  EXPECT_THAT(Names(prefetch.Take("C:\\Docs", nullptr, kSlice)), ElementsAre("a.txt"));
  EXPECT_EQ(prefetch.Take("C:\\Missing", nullptr, kSlice).error, testing::kPathNotFound);
  EXPECT_EQ(TimesListed("C:\\Docs"), 1);
  // Taken means gone: a later take lists again, and sees what changed meanwhile.
  fs.AddFile("C:\\Docs\\b.txt", 2);
  EXPECT_THAT(Names(prefetch.Take("C:\\Docs", nullptr, kSlice)), ElementsAre("a.txt", "b.txt"));
  EXPECT_EQ(TimesListed("C:\\Docs"), 2);
  EXPECT_EQ(prefetch.Held(), 0u);
  EXPECT_EQ(prefetch.HeldEntries(), 0u);
}

TEST_F(ListingPrefetchTest, AListingBeingMadeIsWaitedForWhileTheCallerKeepsItsWindowsAlive) {
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  // This listing blocks until release, so Take has to wait for a listing already under way.
  locked.onList = [&](const std::string&) {
    started.set_value();
    released.wait();
  };
  ListingPrefetch prefetch(locked, 1);
  prefetch.Request("C:\\Docs");
  // Ensures the listing is running before Take is called.
  started.get_future().wait();
  int slices = 0;
  auto listing = prefetch.Take(
      "C:\\Docs",
      [&] {
        // The third callback releases the listing, so Take can return only after at least three
        // calls.
        if (++slices == 3) release.set_value();
      },
      kSlice);
  EXPECT_GE(slices, 3);
  EXPECT_THAT(Names(listing), ElementsAre("a.txt"));
}

TEST_F(ListingPrefetchTest, ClearForgetsListingsNotTakenAndWaitsForTheOnesBeingMade) {
  ListingPrefetch prefetch(locked, 2);
  prefetch.Request("C:\\Docs");
  prefetch.Request("C:\\Other");
  // Clear waits for the listings being made, then drops them, so the Take below lists again and
  // sees b.txt.
  prefetch.Clear();
  EXPECT_EQ(prefetch.Held(), 0u);
  EXPECT_EQ(prefetch.HeldEntries(), 0u);
  fs.AddFile("C:\\Docs\\b.txt", 2);
  EXPECT_THAT(Names(prefetch.Take("C:\\Docs", nullptr, kSlice)), ElementsAre("a.txt", "b.txt"));
}

}  // namespace
}  // namespace tv
