#pragma once
// The tray monitor's behaviour without Windows: the schedule and watch ticks, the countdown
// text, Back up now and Pause/Resume. The window only delivers ticks and shows what it is told.
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backup/pass/pass_gate.h"
#include "settings/backup_mode.h"
#include "settings/settings.h"
#include "tray/backup_folder_wait.h"
#include "watch/notification.h"

namespace tv {

inline constexpr int kScheduleTimer = 2;  // ticks every 1000 ms
// The watching state of Immediately mode. No timer of the system's runs for it: switched on, it
// shows the watching text (once the watches are in place); switched off, the label is left to a
// change's pass.
inline constexpr int kWatchTimer = 3;
inline constexpr unsigned kScheduleIntervalMs = 1000;

inline constexpr char kWatchingText[] =
    "Watching folders and backing up as soon as their content changes.";
inline constexpr char kPausedText[] = "Backup paused.";
inline constexpr char kFullPassText[] = "Backing up every listed folder. Please wait...";
inline constexpr char kPauseCaption[] = "&Pause";
inline constexpr char kResumeCaption[] = "&Resume";

// "Next backup in 1 minute and 30 seconds." for 90 seconds remaining; negative counts (a period
// lowered below the seconds already counted) give negative minutes.
std::string CountdownText(int64_t secondsRemaining);

// The timer a mode runs by (kScheduleTimer, kWatchTimer), or 0 for a mode without one.
int TimerOf(BackupMode mode);

// What the logic needs of the window. SetTimer is the clock: the window calls
// MonitorLogic::Tick(index) for every tick of an enabled timer (the schedule's only).
class MonitorView {
 public:
  virtual ~MonitorView() = default;
  virtual void SetTimer(int index, bool enabled) = 0;
  virtual void SetLabel(const std::string& text) = 0;
  virtual void SetPauseCaption(const std::string& caption) = 0;
  virtual void SetWindowVisible(bool visible) = 0;
  // Ask for a pass and return at once; the window calls MonitorLogic::PassFinished after each one.
  virtual void RunBackup(PassCause cause) = 0;
  virtual void RunBackupOf(const std::vector<PassTarget>& targets) = 0;
  // Whether a pass (or other work) runs or waits to.
  virtual bool PassRunning() const = 0;
  // Keeps a pass in the runner's queue, where it waits until released; passes kept are merged.
  virtual void HoldPass(const PassRequest& request) = 0;
  // Asks for the kept pass now; false when none was kept.
  virtual bool ReleaseHeldPass() = 0;
  // While a missing backup folder is waited for, this timer ticks every second
  // (MonitorLogic::BackupFolderTick).
  virtual void SetBackupFolderTimer(bool enabled) = 0;
  // Looks whether the backup folder is there again, by its id as a pass finds it (deep: also one
  // level below each drive's root), off the window thread; the answer comes back to
  // MonitorLogic::BackupFolderLooked.
  virtual void LookForBackupFolder(bool deep) = 0;
};

// While paused, no pass starts by itself: the timers are off, and the passes that changes ask
// for wait in the runner's queue, with their folders, for Resume to run as one. Back up now still
// runs one.
class MonitorLogic : public NotificationTarget {
 public:
  // settings: as saved when the monitor opens; ApplySettings brings each later save.
  explicit MonitorLogic(MonitorView& view, SettingsRecord settings = {},
                        BackupFolderWait::Clock clock = std::chrono::steady_clock::now)
      : view_(view), settings_(std::move(settings)), backupFolderWait_(std::move(clock)) {}

  // Enables only the timer of the current mode (none for a mode without one).
  void Load();
  // The monitor's start with the settings as saved: Load, and in Immediately mode one full pass,
  // so that every listed file is backed up at least once and what changed while no monitor ran
  // is caught up. (Schedule mode's first pass, full too, comes when its period is over.)
  void Start(const SettingsRecord& settings);
  void Tick(int index);
  void PauseResume();
  // Saved settings (from this process or another): the period counts from the next tick, and the
  // timer of the mode now stored runs; while paused none does, and Resume starts that one. In
  // Immediately mode, settings that change what is backed up or where to (a folder added, another
  // backup folder, the mode switched to it) run a full pass; while paused, Resume runs one.
  void ApplySettings(const SettingsRecord& settings);
  // Back up now: Command3 and the BackUpNow item; also while paused, which it leaves as it is.
  void BackUpNow();
  // A pass or other work of the runner has ended (another may have started after it).
  void PassFinished();

  // A backup folder a pass missed is waited for: looked for every few seconds and whenever a
  // volume arrives, and one pass runs once it is back (held while paused). Meanwhile the passes
  // the schedule, changes and logon starts would start are left to that one instead of missing
  // the folder again; Back up now still runs one.
  void PassEnded(bool missedBackupFolder);
  void BackupFolderTick();
  void VolumeArrived();
  void BackupFolderLooked(bool back);
  bool WaitingForBackupFolder() const { return backupFolderWait_.Waiting(); }

  // NotificationTarget. BackUpChanges also takes a logon start's request for a pass.
  void SetWatchTimer(bool enabled) override;
  void SetStatusLabel(const std::string& text) override;
  void BackUpChanges(const PassRequest& request) override;
  // The watching text is shown only once the watches are in place, so it never promises more.
  void WatchesArmed() override;

  bool TimerEnabled(int index) const;
  // The schedule's count of seconds towards the next pass.
  int32_t ScheduleCounter() const { return counter_; }
  const std::string& Label() const { return label_; }
  const std::string& PauseCaption() const { return pauseCaption_; }
  bool Paused() const { return paused_; }

 private:
  BackupMode Mode() const { return settings_.backUpType; }
  void EnableTimer(int index, bool enabled);
  void ScheduleTick();
  void ShowLabel(const std::string& text);
  void Run(const PassRequest& request);
  // A full pass in Immediately mode with its label, as a change's pass is run.
  void RunFullPass(PassCause cause);
  // What passes cover: a change of it calls for a full pass in Immediately mode.
  struct Coverage {
    BackupMode mode = BackupMode::Quick;
    std::vector<std::string> folders;
    std::string backupFolder;
    bool operator==(const Coverage&) const = default;
  };
  Coverage CurrentCoverage() const;
  void StartLook(BackupFolderWait::Look look);

  MonitorView& view_;
  SettingsRecord settings_;
  int32_t counter_ = 0;
  bool scheduleEnabled_ = false;
  bool watchEnabled_ = false;
  bool watchesArmed_ = false;
  bool paused_ = false;
  // The schedule's pass runs with the window hidden; the countdown starts again once it ends.
  bool waitingForScheduledPass_ = false;
  // A change's pass asked for the watch timer back; it comes back once the passes have ended,
  // so the watching text does not cover the change's label meanwhile.
  bool watchAfterPass_ = false;
  std::string changeLabelWhilePaused_;  // the label of the last of them
  Coverage covered_;                    // as of the last full pass asked for
  BackupFolderWait backupFolderWait_;
  std::string label_;
  std::string pauseCaption_ = kPauseCaption;
};

}  // namespace tv
