#pragma once
// The tray monitor's behaviour without Windows: the schedule and watch ticks, the countdown
// text, Back up now and Pause/Resume. The window only delivers ticks and shows what it is told.
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "watch/notification.h"

namespace tv {

inline constexpr int kScheduleTimer = 2;  // ticks every 1000 ms
inline constexpr int kWatchTimer = 3;     // ticks as often as the platform allows
inline constexpr unsigned kScheduleIntervalMs = 1000;
inline constexpr unsigned kWatchIntervalMs = 1;

inline constexpr char kWatchingText[] =
    "Watching folders and backing up as soon as their content changes.";
inline constexpr char kPausedText[] = "Backup paused.";
inline constexpr char kPauseCaption[] = "&Pause";
inline constexpr char kResumeCaption[] = "&Resume";

// "Next backup in 1 minute and 30 seconds." for 90 seconds remaining; negative counts (a period
// lowered below the seconds already counted) give negative minutes.
std::string CountdownText(int64_t secondsRemaining);

// What the logic needs of the window. SetTimer is the clock: the window calls
// TrayMonitor::Tick(index) for every tick of an enabled timer.
class TrayMonitorView {
 public:
  virtual ~TrayMonitorView() = default;
  virtual void SetTimer(int index, bool enabled) = 0;
  virtual void SetLabel(const std::string& text) = 0;
  virtual void SetPauseCaption(const std::string& caption) = 0;
  virtual void SetWindowVisible(bool visible) = 0;
  virtual void RunBackup() = 0;
  virtual void RunBackupOf(const std::vector<PassTarget>& targets) = 0;
};

class TrayMonitor : public NotificationTarget {
 public:
  // Reads the settings at every tick, pause and resume, so unsaved edits apply at once.
  TrayMonitor(TrayMonitorView& view, const SettingsRecord& settings, int32_t& scheduleCounter);

  // Enables only the timer of the current mode (none for a mode without one).
  void Load();
  void Tick(int index);
  void PauseResume();
  // Saved settings (from this process or another): the timer of the mode now stored runs; while
  // paused none does, and Resume starts that one.
  void ApplySettings();
  bool Paused() const { return pauseCaption_ == kResumeCaption; }

  // NotificationTarget: Back up now is also the handler of Command3 and the BackUpNow item.
  void BackUpNow() override;
  void BackUpFolders(const std::vector<PassTarget>& targets) override;
  void SetWatchTimer(bool enabled) override;
  void SetStatusLabel(const std::string& text) override;

  bool TimerEnabled(int index) const;
  const std::string& Label() const { return label_; }
  const std::string& PauseCaption() const { return pauseCaption_; }

 private:
  void EnableTimer(int index, bool enabled);
  void ScheduleTick();
  void WatchTick();

  TrayMonitorView& view_;
  const SettingsRecord& settings_;
  int32_t& counter_;
  bool scheduleEnabled_ = false;
  bool watchEnabled_ = false;
  bool scheduledPassRunning_ = false;
  std::string label_;
  std::string pauseCaption_ = kPauseCaption;
};

}  // namespace tv
