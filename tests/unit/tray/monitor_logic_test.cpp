#include "tray/monitor_logic.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

namespace tv {
namespace {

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

// Records each pass asked for ("full", or its folders); a pass asked for runs until the test lets
// it finish.
class FakeView : public MonitorView {
 public:
  void SetTimer(int index, bool enabled) override { timers[index] = enabled; }
  void SetLabel(const std::string& text) override { labels.push_back(text); }
  void SetPauseCaption(const std::string& caption) override { captions.push_back(caption); }
  void SetWindowVisible(bool visible) override { visibility.push_back(visible); }
  void RunBackup(PassCause cause) override {
    causes.push_back(cause);
    ++passes;
    runs.push_back("full");
    Asked();
  }
  void RunBackupOf(const std::vector<PassTarget>& targets) override {
    std::string run;
    for (const auto& t : targets) {
      targetedFolders.push_back(t.folder);
      run += (run.empty() ? "" : " + ") + t.folder;
    }
    runs.push_back(run);
    Asked();
  }
  bool PassRunning() const override { return running; }
  // As the runner's queue keeps them: merged, and asked for when released.
  void HoldPass(const PassRequest& request) override { MergeRequest(held, request); }
  bool ReleaseHeldPass() override {
    if (held.Empty()) return false;
    PassRequest now = std::exchange(held, {});
    if (now.full)
      RunBackup(now.cause);
    else
      RunBackupOf(now.targets);
    return true;
  }
  void SetBackupFolderTimer(bool enabled) override { backupFolderTimer = enabled; }
  void LookForBackupFolder(bool deep) override { looks.push_back(deep); }

  std::map<int, bool> timers;
  PassRequest held;
  std::vector<std::string> targetedFolders, runs;
  std::vector<PassCause> causes;
  std::vector<std::string> labels, captions;
  std::vector<bool> visibility;
  bool backupFolderTimer = false;
  std::vector<bool> looks;  // each look asked for: deep or not
  int passes = 0;
  bool running = false;
  std::function<void()> duringPass;  // called as a pass is asked for

 private:
  void Asked() {
    running = true;
    if (duringPass) duringPass();
  }
};

class MonitorLogicTest : public ::testing::Test {
 protected:
  MonitorLogicTest() : monitor(view) {}

  // The monitor started with settings saved with this mode and period; its start's pass (in
  // Immediately mode) has ended, so what the view records from here on is the test's.
  void Start(BackupMode mode, int32_t minutes) {
    settings.backUpType = mode;
    settings.backUpFreq = minutes;
    monitor.Start(settings);
    PassesEnd();
    view.runs.clear();
    view.causes.clear();
    view.targetedFolders.clear();
    view.labels.clear();
    view.passes = 0;
  }
  void Ticks(int n, int index = kScheduleTimer) {
    for (int i = 0; i < n; ++i) monitor.Tick(index);
  }
  // The runner has run everything asked of it.
  void PassesEnd() {
    view.running = false;
    monitor.PassFinished();
  }

  FakeView view;
  SettingsRecord settings;
  MonitorLogic monitor;
};

TEST_F(MonitorLogicTest, LoadEnablesOnlyTheTimerOfTheMode) {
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
    EXPECT_EQ(view.timers.count(kWatchTimer), 0u) << "watching needs no timer";
  }
}

TEST_F(MonitorLogicTest, BacksUpOnTickPeriodPlusOneAndRestartsTheCountdownAfterThePass) {
  Start(BackupMode::Schedule, 1);
  Ticks(60);
  EXPECT_EQ(view.passes, 0);
  EXPECT_EQ(view.labels.front(), "Next backup in 1 minute and 0 seconds.");
  EXPECT_EQ(view.labels.back(), "Next backup in 1 second.");
  EXPECT_EQ(monitor.ScheduleCounter(), 60);
  view.duringPass = [&] { EXPECT_EQ(view.visibility, std::vector<bool>{false}); };
  Ticks(1);
  EXPECT_EQ(view.passes, 1);
  EXPECT_EQ(view.visibility, std::vector<bool>{false});  // hidden while the pass runs
  // Ticks while the pass runs wait for it: no second pass, no countdown.
  size_t labelsBefore = view.labels.size();
  Ticks(120);
  EXPECT_EQ(view.passes, 1);
  EXPECT_EQ(view.labels.size(), labelsBefore);
  PassesEnd();
  EXPECT_EQ(monitor.ScheduleCounter(), 0);
  EXPECT_EQ(view.visibility, (std::vector<bool>{false, true}));
  view.duringPass = nullptr;
  Ticks(61);
  EXPECT_EQ(view.passes, 2);
}

TEST_F(MonitorLogicTest, PeriodZeroBacksUpOnEveryTickOnceThePassHasEnded) {
  Start(BackupMode::Schedule, 0);
  for (int i = 0; i < 3; ++i) {
    Ticks(1);
    PassesEnd();
  }
  EXPECT_EQ(view.passes, 3);
  EXPECT_TRUE(view.labels.empty());
}

// Another pass (Back up now) still running when the scheduled one ends keeps the window hidden
// and the countdown waiting until the last one has ended.
TEST_F(MonitorLogicTest, TheCountdownWaitsForEveryPassToEnd) {
  Start(BackupMode::Schedule, 0);
  Ticks(1);
  monitor.BackUpNow();
  monitor.PassFinished();  // the first pass; the second one runs now
  EXPECT_EQ(view.visibility, std::vector<bool>{false});
  Ticks(3);
  EXPECT_EQ(view.passes, 2);
  PassesEnd();
  EXPECT_EQ(view.visibility, (std::vector<bool>{false, true}));
}

TEST_F(MonitorLogicTest, LoweredPeriodShowsNegativeMinutesAndNeverBacksUp) {
  Start(BackupMode::Schedule, 60);
  Ticks(120);
  settings.backUpFreq = 1;
  monitor.ApplySettings(settings);
  Ticks(200);
  EXPECT_EQ(view.passes, 0);
  EXPECT_EQ(view.labels.back(), CountdownText(60 - 319));
  monitor.BackUpNow();  // the one way back to a countdown
  EXPECT_EQ(view.passes, 1);
  PassesEnd();
  Ticks(61);
  EXPECT_EQ(view.passes, 2);
}

TEST_F(MonitorLogicTest, BackUpNowRestartsTheCountdownFromTheFullPeriod) {
  Start(BackupMode::Schedule, 1);
  Ticks(30);
  // Reset before the pass, not after it.
  view.duringPass = [&] { EXPECT_EQ(monitor.ScheduleCounter(), 0); };
  monitor.BackUpNow();
  EXPECT_EQ(view.passes, 1);
  Ticks(1);
  EXPECT_EQ(view.labels.back(), "Next backup in 1 minute and 0 seconds.");
}

// Watching shows its text once, with no timer; after a change's pass the text comes back.
TEST_F(MonitorLogicTest, WatchingWritesTheLabelOnceWithoutATimer) {
  Start(BackupMode::Immediately, 60);
  EXPECT_TRUE(view.labels.empty()) << "not before the watches are in place";
  monitor.WatchesArmed();
  EXPECT_EQ(view.labels, std::vector<std::string>{kWatchingText});
  Ticks(1000, kWatchTimer);  // nothing ticks for it; a stray index changes nothing
  EXPECT_EQ(view.labels, std::vector<std::string>{kWatchingText});
  ChangeReceipt(monitor, {"Content of C:\\Docs has changed.", {{"C:\\Docs", false}}});
  PassesEnd();
  EXPECT_EQ(view.labels, (std::vector<std::string>{
                             kWatchingText, "Content of C:\\Docs has changed.", kWatchingText}));
  EXPECT_TRUE(view.timers.count(kWatchTimer) == 0);
}

TEST_F(MonitorLogicTest, PauseFreezesTheCountdownAndResumeContinuesIt) {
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

// Pause stops every timer, whatever the mode; Resume starts the one of the mode now saved (changed
// meanwhile, or not).
TEST_F(MonitorLogicTest, PauseStopsEveryTimerAndResumeStartsTheCurrentModes) {
  const struct {
    BackupMode loaded, atResume;
    bool schedule, watch;
  } cases[] = {{BackupMode::Immediately, BackupMode::Schedule, true, false},
               {BackupMode::Schedule, BackupMode::Immediately, false, true},
               {BackupMode::Immediately, BackupMode::Quick, false, false}};
  for (const auto& c : cases) {
    Start(c.loaded, 1);
    monitor.PauseResume();
    EXPECT_FALSE(monitor.TimerEnabled(kScheduleTimer));
    EXPECT_FALSE(monitor.TimerEnabled(kWatchTimer));
    settings.backUpType = c.atResume;
    monitor.ApplySettings(settings);
    EXPECT_FALSE(monitor.TimerEnabled(kScheduleTimer));
    EXPECT_FALSE(monitor.TimerEnabled(kWatchTimer));
    monitor.PauseResume();
    PassesEnd();  // Resume in Immediately mode passes every folder first
    EXPECT_EQ(monitor.TimerEnabled(kScheduleTimer), c.schedule)
        << static_cast<int>(c.loaded) << "->" << static_cast<int>(c.atResume);
    EXPECT_EQ(monitor.TimerEnabled(kWatchTimer), c.watch)
        << static_cast<int>(c.loaded) << "->" << static_cast<int>(c.atResume);
  }
}

// What runs, for each mode, when an event arrives while paused, and then at Resume. Nothing
// starts by itself while paused; Back up now runs and leaves Pause on; what changed meanwhile is
// backed up by one pass at Resume.
TEST_F(MonitorLogicTest, WhilePausedOnlyBackUpNowRunsAndResumeBacksUpWhatChanged) {
  enum class Event { Ticks, FolderChange, TwoFolderChanges, ShellChange, BackUpNow };
  const std::string changed = "Content of C:\\Docs has changed. Backing up. Please wait...";
  const struct {
    BackupMode mode;
    Event event;
    std::vector<std::string> whilePaused, atResume;
  } cases[] = {
      {BackupMode::Schedule, Event::Ticks, {}, {}},
      // In Immediately mode Resume passes every listed folder: the watches may have missed what
      // changed meanwhile.
      {BackupMode::Immediately, Event::Ticks, {}, {"full"}},
      {BackupMode::Quick, Event::Ticks, {}, {}},
      {BackupMode::Immediately, Event::FolderChange, {}, {"full"}},
      {BackupMode::Immediately, Event::TwoFolderChanges, {}, {"full"}},
      {BackupMode::Immediately, Event::ShellChange, {}, {"full"}},
      // Changes told just before the watching stopped (the mode left meanwhile) still count.
      {BackupMode::Schedule, Event::FolderChange, {}, {"C:\\Docs"}},
      {BackupMode::Schedule, Event::BackUpNow, {"full"}, {}},
      {BackupMode::Immediately, Event::BackUpNow, {"full"}, {"full"}},
      {BackupMode::Quick, Event::BackUpNow, {"full"}, {}},
  };
  for (const auto& c : cases) {
    FakeView v;
    SettingsRecord s;
    s.backUpType = c.mode;
    s.backUpFreq = 1;  // a schedule that would back up within the ticks below
    MonitorLogic m(v, s);
    m.Load();
    for (int i = 0; i < 5; ++i) m.Tick(kScheduleTimer);
    m.PauseResume();
    switch (c.event) {
      case Event::Ticks:
        for (int i = 0; i < 100; ++i) {
          m.Tick(kScheduleTimer);
          m.Tick(kWatchTimer);
        }
        break;
      case Event::FolderChange:
        ChangeReceipt(m, {changed, {{"C:\\Docs", false}}});
        break;
      case Event::TwoFolderChanges:
        ChangeReceipt(m, {changed, {{"C:\\Docs", false}}});
        ChangeReceipt(m, {"Content of C:\\Music has changed.", {{"C:\\Music", false}}});
        ChangeReceipt(m, {changed, {{"C:\\Docs", false}}});
        break;
      case Event::ShellChange:
        NotificationReceipt(m, {changed});
        break;
      case Event::BackUpNow:
        m.BackUpNow();
        v.running = false;
        m.PassFinished();
        break;
    }
    std::string name =
        std::to_string(static_cast<int>(c.mode)) + "/" + std::to_string(static_cast<int>(c.event));
    EXPECT_EQ(v.runs, c.whilePaused) << name;
    EXPECT_EQ(m.Label(), kPausedText) << name;
    EXPECT_EQ(m.PauseCaption(), kResumeCaption) << name;
    EXPECT_FALSE(m.TimerEnabled(kScheduleTimer)) << name;
    EXPECT_FALSE(m.TimerEnabled(kWatchTimer)) << name;

    v.runs.clear();
    m.PauseResume();
    EXPECT_EQ(v.runs, c.atResume) << name;
    EXPECT_EQ(m.PauseCaption(), kPauseCaption) << name;
    if (!c.atResume.empty()) {
      EXPECT_EQ(m.ScheduleCounter(), 0) << name;
      if (c.mode == BackupMode::Immediately) {
        EXPECT_NE(m.Label(), kPausedText) << name;  // the change's label while its pass runs
        EXPECT_FALSE(m.TimerEnabled(kWatchTimer)) << name;
        v.running = false;
        m.PassFinished();
        EXPECT_TRUE(m.TimerEnabled(kWatchTimer)) << name;
      }
    }
    EXPECT_TRUE(v.held.Empty()) << name;
  }
}

TEST_F(MonitorLogicTest, FolderChangeRunsOneTargetedPassWithTheTimerOffUntilItEnds) {
  Start(BackupMode::Immediately, 1);
  view.duringPass = [&] {
    EXPECT_FALSE(monitor.TimerEnabled(kWatchTimer));
    EXPECT_EQ(monitor.ScheduleCounter(), 0);
  };
  ChangeReceipt(monitor, {"Content of C:\\Docs has changed. Backing up. Please wait...",
                          {{"C:\\Docs", false}, {"C:\\Docs\\New", true}}});
  EXPECT_EQ(view.passes, 0);  // no full pass
  EXPECT_EQ(view.targetedFolders, (std::vector<std::string>{"C:\\Docs", "C:\\Docs\\New"}));
  EXPECT_EQ(view.labels.back(), "Content of C:\\Docs has changed. Backing up. Please wait...");
  // The watching text would cover the change's label while the pass runs.
  EXPECT_FALSE(monitor.TimerEnabled(kWatchTimer));
  PassesEnd();
  EXPECT_TRUE(monitor.TimerEnabled(kWatchTimer));
}

TEST_F(MonitorLogicTest, SavedSettingsSwitchToTheTimerOfTheStoredMode) {
  const struct {
    BackupMode from, to;
    bool paused;
    bool schedule, watch;
    bool fullPass;  // switched to Immediately mode: every listed folder is passed once
  } cases[] = {
      {BackupMode::Schedule, BackupMode::Immediately, false, false, true, true},
      {BackupMode::Immediately, BackupMode::Schedule, false, true, false, false},
      {BackupMode::Schedule, BackupMode::Schedule, false, true, false, false},
      {BackupMode::Immediately, BackupMode::Quick, false, false, false, false},  // no timer
      {BackupMode::Schedule, BackupMode::Immediately, true, false, false,
       false},  // paused: Resume starts the new one
  };
  for (const auto& c : cases) {
    Start(c.from, 1);
    Ticks(5);
    int32_t counted = monitor.ScheduleCounter();
    if (c.paused) monitor.PauseResume();
    settings.backUpType = c.to;
    monitor.ApplySettings(settings);
    EXPECT_EQ(view.runs, c.fullPass ? std::vector<std::string>{"full"} : std::vector<std::string>{})
        << static_cast<int>(c.from) << "->" << static_cast<int>(c.to);
    if (c.fullPass) {
      PassesEnd();
      counted = 0;  // the pass restarts the count
    }
    EXPECT_EQ(monitor.TimerEnabled(kScheduleTimer), c.schedule)
        << static_cast<int>(c.from) << "->" << static_cast<int>(c.to);
    EXPECT_EQ(monitor.TimerEnabled(kWatchTimer), c.watch)
        << static_cast<int>(c.from) << "->" << static_cast<int>(c.to);
    EXPECT_EQ(monitor.ScheduleCounter(), counted) << "the countdown goes on from where it was";
    if (!c.paused) continue;
    monitor.PauseResume();
    PassesEnd();  // Resume in Immediately mode passes every folder first
    EXPECT_TRUE(monitor.TimerEnabled(kWatchTimer));
    EXPECT_FALSE(monitor.TimerEnabled(kScheduleTimer));
    monitor.PauseResume();  // back to the not-paused state for the next case
  }
}

// Every listed file is backed up at least once: an Immediately-mode monitor passes every listed
// folder as it starts, with its own label and the watching text held back until the pass ends.
TEST_F(MonitorLogicTest, StartPassesEveryFolderInImmediatelyModeOnly) {
  const struct {
    BackupMode mode;
    std::vector<std::string> runs;
  } cases[] = {
      {BackupMode::Immediately, {"full"}}, {BackupMode::Schedule, {}}, {BackupMode::Quick, {}}};
  for (const auto& c : cases) {
    FakeView v;
    SettingsRecord s;
    s.backUpType = c.mode;
    s.backUpFreq = 60;
    MonitorLogic m(v);
    m.WatchesArmed();
    m.Start(s);
    EXPECT_EQ(v.runs, c.runs) << static_cast<int>(c.mode);
    if (c.runs.empty()) continue;
    EXPECT_EQ(v.causes, std::vector<PassCause>{PassCause::MonitorStart});
    EXPECT_EQ(m.Label(), kFullPassText);
    EXPECT_FALSE(m.TimerEnabled(kWatchTimer));
    v.running = false;
    m.PassFinished();
    EXPECT_TRUE(m.TimerEnabled(kWatchTimer));
    EXPECT_EQ(m.Label(), kWatchingText);
  }
}

// Saved settings that change what is backed up, or where to, pass every listed folder in
// Immediately mode; others do not.
TEST_F(MonitorLogicTest, SettingsThatChangeWhatIsCoveredPassEveryFolderInImmediatelyMode) {
  const struct {
    const char* name;
    std::function<void(SettingsRecord&)> edit;
    bool fullPass;
  } cases[] = {
      {"a folder added", [](SettingsRecord& s) { s.folderList.push_back("D:\\Photos"); }, true},
      {"another backup folder", [](SettingsRecord& s) { s.backUpPath = "G:\\Other"; }, true},
      {"a folder removed", [](SettingsRecord& s) { s.folderList.clear(); }, true},
      {"the period alone", [](SettingsRecord& s) { s.backUpFreq = 5; }, false},
      {"nothing", [](SettingsRecord&) {}, false},
  };
  for (const auto& c : cases) {
    FakeView v;
    SettingsRecord s;
    s.backUpType = BackupMode::Immediately;
    s.folderList = {"C:\\Docs"};
    s.backUpPath = "F:\\Backup";
    MonitorLogic m(v);
    m.Start(s);
    v.running = false;
    m.PassFinished();
    v.runs.clear();
    v.causes.clear();
    c.edit(s);
    m.ApplySettings(s);
    EXPECT_EQ(v.runs, c.fullPass ? std::vector<std::string>{"full"} : std::vector<std::string>{})
        << c.name;
    if (c.fullPass) {
      EXPECT_EQ(v.causes, std::vector<PassCause>{PassCause::SettingsChanged}) << c.name;
    }
    // While paused the pass waits for Resume, which passes every folder anyway.
    v.running = false;
    m.PassFinished();
    v.runs.clear();
    m.PauseResume();
    c.edit(s);
    m.ApplySettings(s);
    EXPECT_TRUE(v.runs.empty()) << c.name;
    m.PauseResume();
    EXPECT_EQ(v.runs, std::vector<std::string>{"full"}) << c.name;
  }
}

// A backup drive unplugged: the pass that missed it, then the monitor waits for it with a fake
// clock, the window's one-second ticks and the looks' answers given by the test.
class ArrivalTest : public ::testing::Test {
 protected:
  ArrivalTest() : monitor(view, {}, [this] { return now; }) {}

  void Start(BackupMode mode, int32_t minutes = 60) {
    settings.backUpType = mode;
    settings.backUpFreq = minutes;
    settings.backUpPath = "E:\\Backup";
    settings.folderList = {"C:\\Docs"};
    monitor.Start(settings);
    PassEnds(false);
    Clear();
  }
  // The runner's passes have ended; the last one reached the backup folder or missed it.
  void PassEnds(bool missed) {
    view.running = false;
    monitor.PassEnded(missed);
    monitor.PassFinished();
  }
  // The window's timers for the given seconds: the schedule's and the backup folder's.
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) {
      now += std::chrono::seconds(1);
      if (monitor.TimerEnabled(kScheduleTimer)) monitor.Tick(kScheduleTimer);
      if (view.backupFolderTimer) monitor.BackupFolderTick();
    }
  }
  void Clear() {
    view.runs.clear();
    view.causes.clear();
    view.looks.clear();
    view.passes = 0;
  }

  std::chrono::steady_clock::time_point now{};
  FakeView view;
  SettingsRecord settings;
  MonitorLogic monitor;
};

TEST_F(ArrivalTest, AScheduledPassMissedWhileAwayGivesOnePassOnArrival) {
  Start(BackupMode::Schedule, 1);
  Seconds(61);
  ASSERT_EQ(view.passes, 1);
  PassEnds(true);  // the stick was unplugged
  EXPECT_TRUE(view.backupFolderTimer);
  Clear();
  // Three more scheduled passes would have started while it was away: none runs to miss it.
  for (int i = 0; i < 3 * 61; ++i) {
    Seconds(1);
    if (!view.looks.empty()) monitor.BackupFolderLooked(false);
    view.looks.clear();
  }
  EXPECT_EQ(view.passes, 0);
  EXPECT_TRUE(monitor.WaitingForBackupFolder());
  // It is back: the next look finds it, within 5 s, and one pass runs.
  Seconds(5);
  ASSERT_EQ(view.looks.size(), 1u);
  monitor.BackupFolderLooked(true);
  EXPECT_EQ(view.causes, std::vector<PassCause>{PassCause::BackupFolderBack});
  EXPECT_FALSE(view.backupFolderTimer);
  PassEnds(false);
  // The schedule goes on from the pass: one period, not the three missed.
  Seconds(60);
  EXPECT_EQ(view.passes, 1);
  Seconds(1);
  EXPECT_EQ(view.passes, 2);
}

TEST_F(ArrivalTest, ABurstOfVolumeMessagesAndTheTimedLookGiveOnePass) {
  Start(BackupMode::Immediately);
  monitor.BackUpChanges(PassRequest::Full());
  PassEnds(true);
  Clear();
  for (int i = 0; i < 10; ++i) monitor.VolumeArrived();
  EXPECT_EQ(view.looks, std::vector<bool>{true}) << "one look at a time, one level deeper";
  Seconds(10);  // the timer's looks wait for it too
  EXPECT_EQ(view.looks.size(), 1u);
  monitor.BackupFolderLooked(true);
  for (int i = 0; i < 10; ++i) monitor.VolumeArrived();
  Seconds(30);
  EXPECT_EQ(view.looks.size(), 1u);
  EXPECT_EQ(view.causes, std::vector<PassCause>{PassCause::BackupFolderBack});
}

TEST_F(ArrivalTest, TheFolderPresentAndNoPassMissedItGivesNoPass) {
  for (BackupMode mode : {BackupMode::Schedule, BackupMode::Immediately}) {
    Start(mode, 60);
    for (int i = 0; i < 10; ++i) monitor.VolumeArrived();
    Seconds(120);
    EXPECT_TRUE(view.looks.empty()) << static_cast<int>(mode);
    EXPECT_EQ(view.passes, 0) << static_cast<int>(mode);
    EXPECT_FALSE(view.backupFolderTimer) << static_cast<int>(mode);
  }
}

TEST_F(ArrivalTest, ChangesAndLogonStartsWhileAwayAreLeftToTheArrivalsFullPass) {
  Start(BackupMode::Immediately);
  monitor.BackUpChanges(PassRequest::Of({{"C:\\Docs", true}}));
  PassEnds(true);
  Clear();
  monitor.BackUpChanges(PassRequest::Of({{"C:\\Docs", true}}));
  monitor.BackUpChanges(PassRequest::Full(PassCause::Logon));
  EXPECT_TRUE(view.runs.empty());
  monitor.VolumeArrived();
  monitor.BackupFolderLooked(true);
  EXPECT_EQ(view.runs, std::vector<std::string>{"full"});
}

TEST_F(ArrivalTest, BackUpNowStillRunsWhileAway) {
  Start(BackupMode::Schedule);
  monitor.BackUpNow();
  PassEnds(true);
  Clear();
  monitor.BackUpNow();
  EXPECT_EQ(view.causes, std::vector<PassCause>{PassCause::BackUpNow});
}

TEST_F(ArrivalTest, WhilePausedTheArrivalsPassWaitsForResume) {
  Start(BackupMode::Schedule);
  monitor.BackUpNow();
  PassEnds(true);
  Clear();
  monitor.PauseResume();
  monitor.VolumeArrived();
  monitor.BackupFolderLooked(true);
  EXPECT_EQ(view.passes, 0);
  monitor.PauseResume();
  EXPECT_EQ(view.causes, std::vector<PassCause>{PassCause::BackupFolderBack});
}

TEST_F(ArrivalTest, AnotherBackupFolderSavedEndsTheWait) {
  Start(BackupMode::Schedule, 1);
  monitor.BackUpNow();
  PassEnds(true);
  Clear();
  settings.backUpPath = "D:\\Backup";
  monitor.ApplySettings(settings);
  EXPECT_FALSE(view.backupFolderTimer);
  EXPECT_FALSE(monitor.WaitingForBackupFolder());
  monitor.VolumeArrived();
  EXPECT_TRUE(view.looks.empty());
  Seconds(61);  // the schedule runs again
  EXPECT_EQ(view.causes, std::vector<PassCause>{PassCause::Schedule});
}

}  // namespace
}  // namespace tv
