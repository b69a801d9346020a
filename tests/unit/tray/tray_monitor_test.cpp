/*
 * Tests the tray monitor's countdown wording and its timer logic through a fake view that records
 * every timer switch, label, pause caption, window visibility change and backup pass. The fixture
 * builds the monitor over a settings record and a counter that tests read and write directly.
 * Start writes mode and period into the settings and calls Load, and Ticks drives Tick for a
 * chosen timer index. The fake's duringPass hook runs inside a pass, so a test can check the state
 * the monitor sets up before a pass and puts back after it.
 */
#include "tray/tray_monitor.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace tv {
namespace {

// The minutes part appears only from 60 seconds on, and "minute" and "second" are singular only at
// exactly 1. For negative remainders the expected minutes are the floor and the seconds stay
// non-negative: -1 gives -1 minute and 59 seconds because -60 + 59 = -1, and -90 gives -2 minutes
// and 30 seconds because -120 + 30 = -90.
TEST(CountdownText, WritesMinutesAndSecondsToTheLetter) {
  const struct {
    int64_t remaining;
    const char* text;
  } cases[] = {
      {3600, "Next backup in 60 minutes and 0 seconds."},
      {3599, "Next backup in 59 minutes and 59 seconds."},
      {120, "Next backup in 2 minutes and 0 seconds."},
      {90, "Next backup in 1 minute and 30 seconds."},
      {61, "Next backup in 1 minute and 1 second."},
      {60, "Next backup in 1 minute and 0 seconds."},
      {59, "Next backup in 59 seconds."},
      {1, "Next backup in 1 second."},
      {0, "Next backup in 0 seconds."},
      {-1, "Next backup in -1 minute and 59 seconds."},
      {-60, "Next backup in -1 minute and 0 seconds."},
      {-90, "Next backup in -2 minute and 30 seconds."},
  };
  for (const auto& c : cases) EXPECT_EQ(CountdownText(c.remaining), c.text) << c.remaining;
}

// Labels, captions and visibility are kept as ordered histories. timers keeps only the latest
// state for each index.
class FakeView : public TrayMonitorView {
 public:
  void SetTimer(int index, bool enabled) override { timers[index] = enabled; }
  void SetLabel(const std::string& text) override { labels.push_back(text); }
  void SetPauseCaption(const std::string& caption) override { captions.push_back(caption); }
  void SetWindowVisible(bool visible) override { visibility.push_back(visible); }
  // Counts full passes only; targeted passes go through RunBackupOf and never raise passes, which
  // the folder-change test relies on.
  void RunBackup() override {
    ++passes;
    if (duringPass) duringPass();
  }
  void RunBackupOf(const std::vector<PassTarget>& targets) override {
    for (const auto& t : targets) targetedFolders.push_back(t.folder);
    if (duringPass) duringPass();
  }

  std::map<int, bool> timers;
  std::vector<std::string> targetedFolders;
  std::vector<std::string> labels, captions;
  std::vector<bool> visibility;
  int passes = 0;
  // Left empty, nothing runs during a pass; a test sets it to inspect or drive the monitor from
  // inside one.
  std::function<void()> duringPass;
};

class TrayMonitorTest : public ::testing::Test {
 protected:
  // The monitor is declared last, so view, settings and counter are already constructed when it is
  // built from them.
  TrayMonitorTest() : monitor(view, settings, counter) {}

  // Each call reloads the same fixture, so a loop over cases reuses one view whose histories keep
  // growing.
  void Start(BackupMode mode, int32_t minutes) {
    settings.backUpType = mode;
    settings.backUpFreq = minutes;
    monitor.Load();
  }
  void Ticks(int n, int index = kScheduleTimer) {
    for (int i = 0; i < n; ++i) monitor.Tick(index);
  }

  FakeView view;
  SettingsRecord settings;
  // The tests read this as the seconds counted so far: 60 after 60 ticks of a one-minute period,
  // and 0 again after a pass.
  int32_t counter = 0;
  TrayMonitor monitor;
};

TEST_F(TrayMonitorTest, LoadEnablesOnlyTheTimerOfTheMode) {
  const struct {
    BackupMode mode;
    bool schedule, watch;
  } cases[] = {{BackupMode::Quick, false, false},
               {BackupMode::Schedule, true, false},
               {BackupMode::Immediately, false, true}};
  for (const auto& c : cases) {
    Start(c.mode, 1);
    EXPECT_EQ(monitor.TimerEnabled(kScheduleTimer), c.schedule) << static_cast<int>(c.mode);
    EXPECT_EQ(monitor.TimerEnabled(kWatchTimer), c.watch) << static_cast<int>(c.mode);
    EXPECT_EQ(view.timers[kScheduleTimer], c.schedule) << static_cast<int>(c.mode);
    EXPECT_EQ(view.timers[kWatchTimer], c.watch) << static_cast<int>(c.mode);
  }
}

// With a 60-second period, each of the first 60 ticks shows the remainder from before the count
// moves, from 60 down to 1. The 61st tick runs the pass, and the next pass comes 61 ticks later.
TEST_F(TrayMonitorTest, BacksUpOnTickPeriodPlusOneAndRestartsTheCountdown) {
  Start(BackupMode::Schedule, 1);
  Ticks(60);
  EXPECT_EQ(view.passes, 0);
  EXPECT_EQ(view.labels.front(), "Next backup in 1 minute and 0 seconds.");
  EXPECT_EQ(view.labels.back(), "Next backup in 1 second.");
  EXPECT_EQ(counter, 60);
  // Inside the pass the window must already be hidden; it is shown again once the pass is over.
  view.duringPass = [&] { EXPECT_EQ(view.visibility, std::vector<bool>{false}); };
  Ticks(1);
  EXPECT_EQ(view.passes, 1);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(view.visibility, (std::vector<bool>{false, true}));  // hidden during the pass
  view.duringPass = nullptr;
  Ticks(61);
  EXPECT_EQ(view.passes, 2);
}

// With no period, every tick backs up and no countdown label is ever written.
TEST_F(TrayMonitorTest, PeriodZeroBacksUpOnEveryTick) {
  Start(BackupMode::Schedule, 0);
  Ticks(3);
  EXPECT_EQ(view.passes, 3);
  EXPECT_TRUE(view.labels.empty());
}

// The five ticks fired from inside the pass must neither start a second pass nor move the counter
// off 0.
TEST_F(TrayMonitorTest, ScheduleTickDuringItsOwnPassDoesNotNest) {
  Start(BackupMode::Schedule, 0);
  view.duringPass = [&] { Ticks(5); };
  Ticks(1);
  EXPECT_EQ(view.passes, 1);
  EXPECT_EQ(counter, 0);
}

// After 120 ticks of a 3600-second period the counter is at 120, already past the new 60-second
// period, so no tick reaches a pass. The last of the 200 further ticks shows 60 - 319 = -259
// seconds.
TEST_F(TrayMonitorTest, LoweredPeriodShowsNegativeMinutesAndNeverBacksUp) {
  Start(BackupMode::Schedule, 60);
  Ticks(120);
  settings.backUpFreq = 1;
  Ticks(200);
  EXPECT_EQ(view.passes, 0);
  EXPECT_EQ(view.labels.back(), CountdownText(60 - 319));
  monitor.BackUpNow();  // the one way back to a countdown
  EXPECT_EQ(view.passes, 1);
  Ticks(61);
  EXPECT_EQ(view.passes, 2);
}

// Ten ticks in the pass finishes, and the next tick must again show the whole 60 seconds.
TEST_F(TrayMonitorTest, BackUpNowRestartsTheCountdownFromTheFullPeriod) {
  Start(BackupMode::Schedule, 1);
  Ticks(30);
  view.duringPass = [&] { EXPECT_EQ(counter, 0); };  // reset before the pass, not after it
  monitor.BackUpNow();
  EXPECT_EQ(view.passes, 1);
  Ticks(1);
  EXPECT_EQ(view.labels.back(), "Next backup in 1 minute and 0 seconds.");
}

// Across 1000 watch ticks the counter is expected to end at 1, and the watching text is written
// only once.
TEST_F(TrayMonitorTest, WatchTickKeepsCounterAtOneAndWritesTheLabelOnce) {
  Start(BackupMode::Immediately, 60);
  counter = 0;
  Ticks(1000, kWatchTimer);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(view.labels, std::vector<std::string>{kWatchingText});
}

// Ten ticks bring the counter to 10. Pausing turns the schedule timer off and shows the paused
// text, and resuming turns the timer back on. The first tick after that shows 60 - 10 = 50
// seconds.
TEST_F(TrayMonitorTest, PauseFreezesTheCountdownAndResumeContinuesIt) {
  Start(BackupMode::Schedule, 1);
  Ticks(10);
  monitor.PauseResume();
  EXPECT_FALSE(view.timers[kScheduleTimer]);
  EXPECT_EQ(monitor.Label(), kPausedText);
  EXPECT_EQ(monitor.PauseCaption(), kResumeCaption);
  monitor.PauseResume();
  EXPECT_TRUE(view.timers[kScheduleTimer]);
  EXPECT_EQ(monitor.Label(), kPausedText);  // resuming leaves the label to the next tick
  Ticks(1);
  EXPECT_EQ(monitor.Label(), "Next backup in 50 seconds.");
  EXPECT_EQ(view.captions, (std::vector<std::string>{kResumeCaption, kPauseCaption}));
}

// The mode is read from the settings when PauseResume is called, not from the one that was loaded,
// so here the schedule timer is switched while the watch timer started by Load stays on.
TEST_F(TrayMonitorTest, PauseAndResumeActOnTheTimerOfTheCurrentMode) {
  Start(BackupMode::Immediately, 1);
  settings.backUpType = BackupMode::Schedule;  // changed in the settings dialog while running
  monitor.PauseResume();
  EXPECT_FALSE(monitor.TimerEnabled(kScheduleTimer));
  EXPECT_TRUE(monitor.TimerEnabled(kWatchTimer));  // still rewriting the label
  monitor.PauseResume();
  EXPECT_TRUE(monitor.TimerEnabled(kScheduleTimer));
  EXPECT_TRUE(monitor.TimerEnabled(kWatchTimer));

  settings.backUpType = BackupMode::Quick;  // no timer of that mode: only texts change
  monitor.PauseResume();
  EXPECT_TRUE(monitor.TimerEnabled(kScheduleTimer));
  EXPECT_TRUE(monitor.TimerEnabled(kWatchTimer));
  EXPECT_EQ(monitor.Label(), kPausedText);
  EXPECT_EQ(monitor.PauseCaption(), kResumeCaption);
}

// While paused, the notification still runs a pass with the watch timer off and the counter reset.
// Afterwards the timer is on and the label shows the message, but the caption still offers Resume.
TEST_F(TrayMonitorTest, NotificationWhilePausedSwitchesTheWatchTimerBackOn) {
  Start(BackupMode::Immediately, 1);
  monitor.PauseResume();
  EXPECT_FALSE(monitor.TimerEnabled(kWatchTimer));
  view.duringPass = [&] { EXPECT_FALSE(monitor.TimerEnabled(kWatchTimer)); };
  counter = 1;
  NotificationReceipt(monitor, {"Content of C:\\Docs has changed. Backing up. Please wait..."});
  EXPECT_EQ(view.passes, 1);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(view.labels.back(), "Content of C:\\Docs has changed. Backing up. Please wait...");
  EXPECT_TRUE(monitor.TimerEnabled(kWatchTimer));
  EXPECT_EQ(monitor.PauseCaption(), kResumeCaption);
}

// The folders reach RunBackupOf in the order given, whatever their second field holds.
TEST_F(TrayMonitorTest, FolderChangeRunsOneTargetedPassWithTheTimerOff) {
  Start(BackupMode::Immediately, 1);
  counter = 1;
  view.duringPass = [&] {
    EXPECT_FALSE(monitor.TimerEnabled(kWatchTimer));
    EXPECT_EQ(counter, 0);
  };
  ChangeReceipt(monitor, {"Content of C:\\Docs has changed. Backing up. Please wait...",
                          {{"C:\\Docs", false}, {"C:\\Docs\\New", true}}});
  EXPECT_EQ(view.passes, 0);  // no full pass
  EXPECT_EQ(view.targetedFolders, (std::vector<std::string>{"C:\\Docs", "C:\\Docs\\New"}));
  EXPECT_EQ(view.labels.back(), "Content of C:\\Docs has changed. Backing up. Please wait...");
  EXPECT_TRUE(monitor.TimerEnabled(kWatchTimer));
}

// ApplySettings leaves the counter alone and switches timers to the stored mode. When paused it
// turns both timers off, and the next PauseResume starts only the new mode's timer.
TEST_F(TrayMonitorTest, SavedSettingsSwitchToTheTimerOfTheStoredMode) {
  const struct {
    BackupMode from, to;
    bool paused;
    bool schedule, watch;
  } cases[] = {
      {BackupMode::Schedule, BackupMode::Immediately, false, false, true},
      {BackupMode::Immediately, BackupMode::Schedule, false, true, false},
      {BackupMode::Schedule, BackupMode::Schedule, false, true, false},
      {BackupMode::Immediately, BackupMode::Quick, false, false, false},  // no timer of that mode
      {BackupMode::Schedule, BackupMode::Immediately, true, false,
       false},  // paused: Resume starts the new one
  };
  for (const auto& c : cases) {
    Start(c.from, 1);
    counter = 5;
    if (c.paused) monitor.PauseResume();
    settings.backUpType = c.to;
    monitor.ApplySettings();
    EXPECT_EQ(monitor.TimerEnabled(kScheduleTimer), c.schedule)
        << static_cast<int>(c.from) << "->" << static_cast<int>(c.to);
    EXPECT_EQ(monitor.TimerEnabled(kWatchTimer), c.watch)
        << static_cast<int>(c.from) << "->" << static_cast<int>(c.to);
    EXPECT_EQ(counter, 5) << "the countdown goes on from where it was";
    if (!c.paused) continue;
    monitor.PauseResume();
    EXPECT_TRUE(monitor.TimerEnabled(kWatchTimer));
    EXPECT_FALSE(monitor.TimerEnabled(kScheduleTimer));
    monitor.PauseResume();  // back to the not-paused state for the next case
  }
}

}  // namespace
}  // namespace tv
