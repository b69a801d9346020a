/*
 * Tests CopyPool, which runs copy jobs on worker threads, and BackupWalk copying through it. Each
 * job is submitted with its source path and returns an optional PassFailure. The pool counts an
 * empty result as a success, keeps each failure, and records a thrown exception as a failure of
 * that path. WaitUntilAtMost waits until no more than a given number of jobs are pending.
 * TakeTally hands over the counts and empties them, and Cancel drops queued jobs while running
 * ones finish. The walk tests run with and without a ListingPrefetch and check that files keep
 * their time and content.
 */
#include "backup/pass/copy_pool.h"

#include <atomic>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "backup/fake_file_system.h"
#include "backup/pass/backup_walk.h"
#include "backup/pass/listing_prefetch.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using testing::FakeFileSystem;
using ::testing::Field;
using testing::LockedFileSystem;
using testing::RecordingProgress;
using ::testing::UnorderedElementsAreArray;

constexpr std::chrono::minutes kForever{10};  // only a guard against a hang, never reached

std::string Name(int i) { return "C:\\f" + std::to_string(i); }

// Jobs that block until the test opens the gate.
class Gate {
 public:
  // Call once: a second set_value on the same promise throws.
  void Open() { opened_.set_value(); }
  // Every caller blocks until Open, and then all pass, since many threads may wait on one
  // shared_future.
  void Pass() const { shown_.wait(); }

 private:
  std::promise<void> opened_;
  // Declared after opened_, so the promise exists when this initializer runs.
  std::shared_future<void> shown_ = opened_.get_future().share();
};

class CopyPoolThreads : public ::testing::TestWithParam<size_t> {};

TEST_P(CopyPoolThreads, EveryJobRunsOnceAndEveryFailureIsKept) {
  constexpr int kJobs = 2000;
  // Atomic because jobs run on several threads; each counter must end at exactly 1.
  std::vector<std::atomic<int>> runs(kJobs);
  std::vector<std::string> failing;
  CopyPool pool(GetParam());
  for (int i = 0; i < kJobs; ++i) {
    // Every seventh job from 3 fails (3, 10, 17, … 1998), which is 286 of the 2000 jobs.
    bool fails = i % 7 == 3;
    if (fails) failing.push_back(Name(i));
    // The job captures runs by reference, so every job must be finished before runs leaves scope;
    // the wait below ensures this.
    pool.Submit(Name(i), [&runs, i, fails]() -> std::optional<PassFailure> {
      ++runs[i];
      if (fails) return PassFailure{FailureKind::SourceInUse, Name(i), 32};
      return std::nullopt;
    });
  }
  // A count of 0 means waiting until no job is pending.
  ASSERT_TRUE(pool.WaitUntilAtMost(0, kForever));
  CopyPool::Tally tally = pool.TakeTally();
  EXPECT_EQ(tally.succeeded, kJobs - static_cast<int>(failing.size()));
  std::vector<std::string> failed;
  for (const auto& f : tally.failures) {
    failed.push_back(f.path);
    EXPECT_EQ(f.kind, FailureKind::SourceInUse);
    EXPECT_EQ(f.error, 32u);
  }
  // Whatever order the workers finished in, nothing is lost or doubled.
  EXPECT_THAT(failed, UnorderedElementsAreArray(failing));
  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(runs[i], 1) << i;
  // Taken once: the next tally starts empty.
  EXPECT_EQ(pool.TakeTally().succeeded, 0);
}

// Runs the test with 1, 2 and 4 workers, each named after its thread count.
INSTANTIATE_TEST_SUITE_P(, CopyPoolThreads, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "threads"; });

TEST(CopyPool, ThreadsFromTheProcessorCountAtMostFour) {
  size_t threads = CopyPool::DefaultThreads();
  EXPECT_GE(threads, 1u);
  EXPECT_LE(threads, 4u);
  EXPECT_EQ(CopyPool(0).threads(), 1u);  // never a pool that runs nothing
  EXPECT_EQ(CopyPool(3).threads(), 3u);
}

TEST(CopyPool, JobsRunSideBySide) {
  // Four jobs that each finish only once all four have started: done only if they overlap.
  CopyPool pool(4);
  std::mutex mutex;
  std::condition_variable allIn;
  int started = 0;
  for (int i = 0; i < 4; ++i)
    pool.Submit(Name(i), [&, i]() -> std::optional<PassFailure> {
      std::unique_lock lock(mutex);
      ++started;
      allIn.notify_all();
      // If fewer than four jobs ran at once, this wait would time out and the job would report a
      // failure.
      if (!allIn.wait_for(lock, kForever, [&] { return started == 4; }))
        return PassFailure{FailureKind::CopyFailed, Name(i), 0};
      return std::nullopt;
    });
  ASSERT_TRUE(pool.WaitUntilAtMost(0, kForever));
  EXPECT_EQ(pool.TakeTally().succeeded, 4);
}

TEST(CopyPool, WaitReturnsOnlyWhenJobsAreDoneAndCountsThem) {
  Gate gate;
  CopyPool pool(2);
  for (int i = 0; i < 5; ++i)
    pool.Submit(Name(i), [&gate]() -> std::optional<PassFailure> {
      gate.Pass();
      return std::nullopt;
    });
  // All 5 jobs block at the gate, so 5 are pending. At most 4 is not reached at once, at most 0 is
  // not reached within 1 ms, and at most 5 already holds.
  EXPECT_FALSE(pool.WaitUntilAtMost(4, std::chrono::milliseconds(0)));
  EXPECT_FALSE(pool.WaitUntilAtMost(0, std::chrono::milliseconds(1)));
  EXPECT_TRUE(pool.WaitUntilAtMost(5, std::chrono::milliseconds(0)));
  // Pending counts running and queued jobs alike: two workers are busy and three jobs wait.
  EXPECT_EQ(pool.Pending(), 5u);
  EXPECT_EQ(pool.TakeTally().succeeded, 0);
  // Two waiters for different counts: each is woken once its own count is reached.
  auto other = std::async(std::launch::async, [&] { return pool.WaitUntilAtMost(0, kForever); });
  gate.Open();
  // Returns once three or fewer remain, while the other waiter still waits for zero.
  EXPECT_TRUE(pool.WaitUntilAtMost(3, kForever));
  ASSERT_TRUE(other.get());
  EXPECT_EQ(pool.Pending(), 0u);
  EXPECT_EQ(pool.TakeTally().succeeded, 5);
}

TEST(CopyPool, AThrowingJobIsAFailureOfItsSource) {
  CopyPool pool(2);
  // The pool still records a failure under the path the job was submitted with.
  pool.Submit("C:\\boom", []() -> std::optional<PassFailure> { throw std::bad_alloc(); });
  pool.Submit("C:\\fine", []() -> std::optional<PassFailure> { return std::nullopt; });
  ASSERT_TRUE(pool.WaitUntilAtMost(0, kForever));
  CopyPool::Tally tally = pool.TakeTally();
  EXPECT_EQ(tally.succeeded, 1);
  // Only the path is checked; what kind and error a thrown job gets is left open.
  EXPECT_THAT(tally.failures, ElementsAre(Field(&PassFailure::path, "C:\\boom")));
}

TEST(CopyPool, CancelDropsQueuedJobsAndLetsTheRunningOneFinish) {
  Gate gate;
  std::promise<void> firstStarted;
  std::atomic<int> runs = 0;
  // One worker, so jobs 1 to 5 stay queued behind the blocked first job.
  CopyPool pool(1);
  pool.Submit(Name(0), [&]() -> std::optional<PassFailure> {
    ++runs;
    firstStarted.set_value();
    gate.Pass();
    return std::nullopt;
  });
  for (int i = 1; i < 6; ++i)
    pool.Submit(Name(i), [&]() -> std::optional<PassFailure> {
      ++runs;
      return std::nullopt;
    });
  // Waiting for the first job to start ensures Cancel finds it running rather than queued.
  firstStarted.get_future().wait();
  // Cancel returns how many queued jobs it dropped.
  EXPECT_EQ(pool.Cancel(), 5u);
  gate.Open();
  ASSERT_TRUE(pool.WaitUntilAtMost(0, kForever));
  EXPECT_EQ(pool.TakeTally().succeeded, 1);
  // The dropped jobs never ran and are not counted as successes.
  EXPECT_EQ(runs, 1);
}

// With and without folders listed ahead of the walk.
class PooledWalkTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    fs.AddFolder("B:\\bk");
    fs.AddFolder("C:\\Docs");
    fs.AddFolder("C:\\Docs\\Work");
    for (int i = 0; i < 600; ++i)  // more than the walk queues at once
      fs.AddFile("C:\\Docs\\Work\\f" + std::to_string(i) + ".txt", 100 + i,
                 "v" + std::to_string(i));
    // top.txt sits beside Work: 601 files in all, in two folders under the root.
    fs.AddFile("C:\\Docs\\top.txt", 50);
  }
  // Each call builds a fresh pool and prefetch over the same fake, so a second Pass sees what the
  // first one copied.
  PassReport Pass(std::vector<std::string> folders) {
    // Cleared so that each pass's labels and copy records are its own.
    progress = {};
    fs.copied.clear();
    CopyPool pool(4);
    ListingPrefetch listings(locked, 2);
    // The parameter chooses whether folders are listed ahead through the prefetch or by the walk
    // itself.
    return BackupWalk(locked, progress, &pool, GetParam() ? &listings : nullptr)
        .RunTargets(WholeTrees(folders), "B:\\bk");
  }
  FakeFileSystem fs;
  LockedFileSystem locked{fs};
  RecordingProgress progress;
};

TEST_P(PooledWalkTest, CopiesEveryFileWithItsTimeAndContentAndCountsFailures) {
  fs.FailCopiesOf("C:\\Docs\\Work\\f17.txt");
  fs.FailCopiesOf("C:\\Docs\\Work\\f401.txt");
  PassReport report = Pass({"C:\\Docs"});
  // 600 + 1 = 601 files seen; the 2 failing copies leave 599 copied.
  EXPECT_EQ(report.filesSeen, 601);
  EXPECT_EQ(report.filesCopied, 599);
  std::set<std::string> failed;
  for (const auto& f : report.failures) {
    EXPECT_EQ(f.kind, FailureKind::CopyFailed);
    failed.insert(f.path);
  }
  EXPECT_THAT(failed, ElementsAre("C:\\Docs\\Work\\f17.txt", "C:\\Docs\\Work\\f401.txt"));
  for (int i = 0; i < 600; ++i) {
    if (i == 17 || i == 401) continue;
    // Copies land under B:\bk, with the drive letter C as the first folder.
    const auto* copy = fs.Find("B:\\bk\\C\\Docs\\Work\\f" + std::to_string(i) + ".txt");
    ASSERT_NE(copy, nullptr) << i;
    EXPECT_EQ(copy->stamp.modified, 100 + i);
    EXPECT_EQ(copy->content, "v" + std::to_string(i));
  }
  // The label still names each folder in walk order.
  EXPECT_THAT(progress.labels,
              ElementsAre(ProgressText("C:\\Docs"), ProgressText("C:\\Docs\\Work")));

  // The next pass tries the failed ones again, and nothing else.
  PassReport again = Pass({"C:\\Docs"});
  // Unchanged files are not copied again. Only the two failed ones are tried, and they fail again,
  // so nothing is recorded as copied.
  EXPECT_EQ(again.filesCopied, 0);
  EXPECT_EQ(again.failures.size(), 2u);
  EXPECT_EQ(fs.copied.size(), 0u);
}

TEST_P(PooledWalkTest, NestedListedFolderWalkedTwiceCopiesOnce) {
  PassReport report = Pass({"C:\\Docs", "C:\\Docs\\Work"});
  // Work lies inside Docs, so its files are copied once even though it is walked twice. The folder
  // count is 3: Docs and Work, then Work again.
  EXPECT_EQ(report.filesCopied, 601);
  EXPECT_EQ(fs.copied.size(), 601u);
  EXPECT_EQ(report.folders, 3);
}

INSTANTIATE_TEST_SUITE_P(, PooledWalkTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Prefetched" : "Listed"; });

}  // namespace
}  // namespace tv
