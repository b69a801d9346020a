/*
 * Tests CallWatch, WatchedFileSystem and RunBounded, which together limit how long a backup pass
 * may wait on the backup folder. CallWatch notes when each running call began, through Mark
 * objects, and reports Overdue once the oldest call still running has run past a limit; Refuse
 * makes it give up for good. WatchedFileSystem wraps a file system and marks calls under the
 * backup folder on the watch. Once the watch is refused, those calls fail as kCallTimedOut without
 * reaching the wrapped system. RunBounded runs a pass and returns its report, or the last report
 * the pass told through PassSoFar when a marked call runs too long, leaving the stuck thread to
 * end alone.
 */
#include "backup/pass/bounded_pass.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>

#include "backup/copy_pulse.h"
#include "backup/fake_file_system.h"
#include "backup/pass/watched_calls.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using testing::FakeFileSystem;
using testing::LockedFileSystem;
using testing::RecordingProgress;

// A clock the test moves by hand.
struct FakeClock {
  // Atomic because in RunBounded tests the pass thread sets it while another thread reads it
  // through the watch's clock.
  std::atomic<int64_t> seconds{0};
  std::function<CallWatch::Clock::time_point()> Now() {
    // Each call reads the count afresh, so moving seconds moves the clock. The function holds
    // this, so the FakeClock must outlive any watch given it.
    return [this] { return CallWatch::Clock::time_point(std::chrono::seconds(seconds.load())); };
  }
};

TEST(CallWatch, TheOldestCallStillRunningDecides) {
  FakeClock clock;
  CallWatch watch(clock.Now());
  EXPECT_FALSE(watch.Overdue(30s));  // no call at all
  // Held by a unique_ptr so the first call can end halfway through the loop below rather than at
  // the end of scope.
  auto first = std::make_unique<CallWatch::Mark>(watch);
  // The second call begins at 20 s, so on its own it reaches 30 s at 50 s.
  clock.seconds = 20;
  CallWatch::Mark second(watch);
  struct Case {
    int64_t at;
    bool firstRunning;
    bool overdue;
  };
  // The cases run in order. The first call began at 0, so it is not overdue at 29 s and is overdue
  // at exactly 30 s. Once it ends, the second decides: 35 − 20 = 15 s is not overdue, and 50 − 20
  // = 30 s is.
  for (const Case& c : {Case{29, true, false}, Case{30, true, true}, Case{35, false, false},
                        Case{50, false, true}}) {
    // Once reset, first stays gone for every later case.
    if (!c.firstRunning) first.reset();
    clock.seconds = c.at;
    EXPECT_EQ(watch.Overdue(30s), c.overdue) << "at " << c.at << " s";
  }
}

TEST(WatchedFileSystem, MarksCallsOnTheBackupFolderOnlyAndRefusesThemOnceGivenUp) {
  FakeFileSystem fake;
  fake.AddFolder("C:\\Docs");
  fake.AddFolder("B:\\Backup");
  fake.AddFolder("B:\\Backup\\C");
  // onList lets the test run code inside each listing made through the locked system.
  LockedFileSystem locked(fake);
  FakeClock clock;
  CallWatch watch(clock.Now());
  std::vector<std::string> reached;
  bool overdueDuringCall = false;
  // Each listing takes 40 s.
  locked.onList = [&](const std::string& folder) {
    reached.push_back(folder);
    clock.seconds += 40;
    // Checked while the listing is still running, so it shows whether this call was marked.
    overdueDuringCall = watch.Overdue(30s);
  };
  // Only calls under B:\Backup are watched.
  WatchedFileSystem files(locked, "B:\\Backup", watch);
  std::vector<FolderEntry> entries;
  struct Case {
    std::string folder;
    bool refused;
    bool marked;
  };
  // The third case shows the backup folder is matched regardless of case. The last shows that a
  // refused watch still lets calls outside the backup folder through.
  for (const Case& c : {Case{"C:\\Docs", false, false}, Case{"B:\\Backup\\C", false, true},
                        Case{"b:\\backup", false, true}, Case{"C:\\Docs", true, false}}) {
    if (c.refused) watch.Refuse();
    EXPECT_EQ(files.List(c.folder, entries), 0u) << c.folder;
    EXPECT_EQ(overdueDuringCall, c.marked) << c.folder;
    // Each call's mark ends when it returns, so nothing is overdue even though every listing moved
    // the clock 40 s.
    EXPECT_FALSE(watch.Overdue(30s)) << "the call returned: " << c.folder;
  }
  // Refused: the backup folder is not reached at all, and the calls fail as a network time-out.
  reached.clear();
  // After Refuse, List returns kCallTimedOut, CreateFolder returns a failed status and Identify
  // reports not found, and none of them lists anything through the wrapped system.
  EXPECT_EQ(files.List("B:\\Backup\\C", entries), kCallTimedOut);
  EXPECT_FALSE(files.CreateFolder("B:\\Backup\\C\\new").ok());
  EXPECT_FALSE(files.Identify("B:\\Backup").found);
  // Refuse does not touch source folders.
  EXPECT_TRUE(files.Identify("C:\\Docs").found);
  EXPECT_TRUE(reached.empty());
}

// A copy's life as the watch sees it: stretches on the backup folder and on the source, in
// seconds; a copy tells that it moved on after each stretch on the backup folder.
struct CopyStretch {
  // When set, the stretch is spent on the source: the test holds an OnSource while moving the
  // clock, so that time is not charged to the backup folder.
  bool onSource;
  int seconds;
};

// The backup folder is timed per stretch: CopyMoved starts a fresh stretch, and time under
// OnSource is not counted.
TEST(WatchedFileSystem, AWholeFilesCopyIsTimedStretchByStretchOnTheBackupFolderAlone) {
  struct Case {
    const char* what;
    std::vector<CopyStretch> stretches;
    bool overdue;
  } cases[] = {
      // Minutes in all, the folder answering all along: not a folder that stopped answering.
      {"a large file onto a slow stick, block by block",
       {{false, 25}, {false, 25}, {false, 25}},
       false},
      {"a version's copy, then the new copy", {{false, 29}, {true, 1}, {false, 29}}, false},
      // Minutes reading a slow source: not the backup folder's to answer.
      {"a slow source", {{true, 120}, {false, 1}, {true, 120}}, false},
      {"one block held by a frozen share", {{false, 5}, {true, 1}, {false, 31}}, true},
      {"a frozen share while placing the copy", {{true, 10}, {false, 40}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem fake;
    fake.AddFolder("C:\\Docs");
    fake.AddFolder("B:\\Backup");
    fake.AddFile("C:\\Docs\\big.iso", 100, "big");
    FakeClock clock;
    CallWatch watch(clock.Now());
    bool overdue = false;
    // Runs inside CopyFileAtomically, while the wrapper's marks for this copy are live, so Overdue
    // sees them.
    fake.beforeCopy = [&] {
      for (const CopyStretch& stretch : c.stretches) {
        if (stretch.onSource) {
          // For "a slow source", two 120 s stretches under OnSource never make the watch overdue.
          OnSource onSource;
          clock.seconds += stretch.seconds;
          overdue = overdue || watch.Overdue(30s);
        } else {
          clock.seconds += stretch.seconds;
          overdue = overdue || watch.Overdue(30s);
          // Three 25 s stretches stay under 30 s because each CopyMoved starts a new stretch. The
          // 31 s and 40 s stretches on the backup folder are overdue.
          EXPECT_TRUE(CopyMoved());
        }
      }
    };
    WatchedFileSystem files(fake, "B:\\Backup", watch);
    EXPECT_TRUE(files.CopyFileAtomically("C:\\Docs\\big.iso", "B:\\Backup\\big.iso", "").ok());
    EXPECT_EQ(overdue, c.overdue);
    // Sixty more seconds would make any mark left behind overdue.
    clock.seconds += 60;
    EXPECT_FALSE(watch.Overdue(30s));  // nothing left marked once the copy returned
  }
}

TEST(WatchedFileSystem, ACopyUnderWayStopsOnceThePassIsGivenUpAndLaterOnesAreRefused) {
  FakeFileSystem fake;
  fake.AddFolder("C:\\Docs");
  fake.AddFolder("B:\\Backup");
  fake.AddFile("C:\\Docs\\big.iso", 100, "big");
  // No clock is given, since only Refuse matters here.
  CallWatch watch;
  std::vector<bool> goOn;
  // CopyMoved is the copy's question whether to go on: true before Refuse, false right after it.
  fake.beforeCopy = [&] {
    goOn.push_back(CopyMoved());
    watch.Refuse();
    goOn.push_back(CopyMoved());
  };
  WatchedFileSystem files(fake, "B:\\Backup", watch);
  files.CopyFileAtomically("C:\\Docs\\big.iso", "B:\\Backup\\big.iso", "");
  EXPECT_EQ(goOn, (std::vector<bool>{true, false}));
  // A later copy into the backup folder is refused at once with kCallTimedOut.
  EXPECT_EQ(files.CopyFileAtomically("C:\\Docs\\big.iso", "B:\\Backup\\b2.iso", "").error,
            kCallTimedOut);
  // Outside any watched copy, a copy goes on: a restore's, say.
  EXPECT_TRUE(CopyMoved());
}

TEST(RunBounded, APassThatEndsGivesItsOwnReport) {
  RecordingProgress progress;
  auto watch = std::make_shared<CallWatch>();
  BoundedOutcome outcome = RunBounded(
      [](ProgressSink& sink, PassSoFar&) {
        sink.SetLabel("walking");
        PassReport report;
        report.filesCopied = 7;
        return report;
      },
      progress, watch, 30s, 1ms);
  EXPECT_FALSE(outcome.givenUp);
  EXPECT_EQ(outcome.report.filesCopied, 7);
  // While the pass is not given up, its label reaches the caller's progress.
  EXPECT_EQ(progress.labels, std::vector<std::string>{"walking"});
  EXPECT_FALSE(watch->refused());
}

TEST(RunBounded, AStuckCallGivesThePassUpAndItsThreadEndsOnItsOwn) {
  FakeClock clock;
  RecordingProgress progress;
  auto watch = std::make_shared<CallWatch>(clock.Now());
  // The watch, promises and futures are shared so they outlive RunBounded's return while the pass
  // thread is still blocked. afterRelease.get keeps clock alive until that thread is done with it.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto after = std::make_shared<std::promise<std::pair<bool, size_t>>>();
  std::future<std::pair<bool, size_t>> afterRelease = after->get_future();
  BoundedOutcome outcome = RunBounded(
      [&clock, watch, released, after](ProgressSink& sink, PassSoFar& soFar) {
        PassReport report;
        report.filesCopied = 3;
        // Tell gives RunBounded the report to return if the pass is given up, which is 3 files
        // here.
        soFar.Tell(report);
        {
          CallWatch::Mark call(*watch);
          clock.seconds = 31;  // the share stops answering
          // Blocks with the call still marked, so the watch sees a 31 s call against a 30 s limit
          // and RunBounded gives up.
          released.wait();
        }
        // Runs only after the test releases it, long after RunBounded has returned.
        sink.SetLabel("after the call");
        // The late pass can learn it was given up both from the sink and from the refused watch.
        after->set_value({sink.StopRequested(), watch->refused()});
        // This count of 5 never reaches the caller, which already has the 3.
        report.filesCopied = 5;
        return report;
      },
      progress, watch, 30s, 1ms);
  EXPECT_TRUE(outcome.givenUp);
  EXPECT_EQ(outcome.report.filesCopied, 3);  // what the pass had told before it stuck
  EXPECT_TRUE(watch->refused());
  // Releasing lets the abandoned pass thread finish on its own.
  release->set_value();
  auto [stopAsked, refused] = afterRelease.get();
  EXPECT_TRUE(stopAsked);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(progress.labels.empty());  // nothing reaches the caller once given up
}

// An exception from the pass is rethrown from RunBounded rather than turned into a given-up
// outcome.
TEST(RunBounded, WhatThePassThrowsIsThrownToTheCaller) {
  RecordingProgress progress;
  EXPECT_THROW(RunBounded([](ProgressSink&,
                             PassSoFar&) -> PassReport { throw std::runtime_error("no memory"); },
                          progress, std::make_shared<CallWatch>(), 30s, 1ms),
               std::runtime_error);
}

}  // namespace
}  // namespace tv
