#include "tray/tray_monitor.h"

#include <cstdlib>

namespace tv {

std::string CountdownText(int64_t secondsRemaining) {
  int64_t minutes = secondsRemaining / 60;
  if (secondsRemaining % 60 != 0 && secondsRemaining < 0) --minutes;  // towards minus infinity
  int64_t seconds = std::llabs(minutes * 60 - secondsRemaining);
  std::string text = "Next backup in ";
  if (minutes != 0) {
    text += std::to_string(minutes) + " minute" + (minutes > 1 ? "s" : "") + " and ";
  }
  text += std::to_string(seconds) + " second" + (seconds == 1 ? "" : "s") + ".";
  return text;
}

TrayMonitor::TrayMonitor(TrayMonitorView& view, const SettingsRecord& settings,
                         int32_t& scheduleCounter)
    : view_(view), settings_(settings), counter_(scheduleCounter) {}

void TrayMonitor::Load() {
  EnableTimer(kScheduleTimer, false);
  EnableTimer(kWatchTimer, false);
  EnableTimer(static_cast<int>(settings_.backUpType), true);
}

void TrayMonitor::Tick(int index) {
  if (index == kScheduleTimer) ScheduleTick();
  if (index == kWatchTimer) WatchTick();
}

void TrayMonitor::ScheduleTick() {
  // A tick delivered while the pass it started yields would find the counter still at the
  // period and start another pass; the counter restarts when that pass ends.
  if (scheduledPassRunning_) return;
  int64_t period = int64_t{settings_.backUpFreq} * 60;
  int32_t count = counter_;
  if (count != period) {
    SetStatusLabel(CountdownText(period - count));
    counter_ = count + 1;
    return;
  }
  view_.SetWindowVisible(false);
  scheduledPassRunning_ = true;
  view_.RunBackup();
  scheduledPassRunning_ = false;
  counter_ = 0;
  view_.SetWindowVisible(true);
}

void TrayMonitor::WatchTick() {
  counter_ = 1;
  SetStatusLabel(kWatchingText);
}

void TrayMonitor::PauseResume() {
  bool pausing = pauseCaption_ == kPauseCaption;
  EnableTimer(static_cast<int>(settings_.backUpType), !pausing);
  if (pausing) SetStatusLabel(kPausedText);  // resuming leaves the label to the next tick
  pauseCaption_ = pausing ? kResumeCaption : kPauseCaption;
  view_.SetPauseCaption(pauseCaption_);
}

void TrayMonitor::ApplySettings() {
  if (!Paused()) {
    Load();
    return;
  }
  EnableTimer(kScheduleTimer, false);
  EnableTimer(kWatchTimer, false);
}

void TrayMonitor::BackUpNow() {
  counter_ = 0;
  view_.RunBackup();
}

void TrayMonitor::BackUpFolders(const std::vector<PassTarget>& targets) {
  counter_ = 0;
  view_.RunBackupOf(targets);
}

void TrayMonitor::SetWatchTimer(bool enabled) { EnableTimer(kWatchTimer, enabled); }

void TrayMonitor::SetStatusLabel(const std::string& text) {
  // The watch timer ticks hundreds of times a second: repaint only on a real change.
  if (text == label_) return;
  label_ = text;
  view_.SetLabel(text);
}

bool TrayMonitor::TimerEnabled(int index) const {
  if (index == kScheduleTimer) return scheduleEnabled_;
  if (index == kWatchTimer) return watchEnabled_;
  return false;
}

void TrayMonitor::EnableTimer(int index, bool enabled) {
  bool* state = index == kScheduleTimer ? &scheduleEnabled_
                : index == kWatchTimer  ? &watchEnabled_
                                        : nullptr;
  if (!state) return;  // a mode without a timer
  *state = enabled;
  view_.SetTimer(index, enabled);
}

}  // namespace tv
