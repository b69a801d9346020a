#include "tray/monitor_logic.h"

#include <cstdlib>
#include <utility>

#include "common/text.h"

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

int TimerOf(BackupMode mode) {
  switch (mode) {
    case BackupMode::Schedule:
      return kScheduleTimer;
    case BackupMode::Immediately:
      return kWatchTimer;
    case BackupMode::Quick:
      break;
  }
  return 0;
}

void MonitorLogic::Load() {
  EnableTimer(kScheduleTimer, false);
  EnableTimer(kWatchTimer, false);
  EnableTimer(TimerOf(Mode()), true);
}

void MonitorLogic::Start(const SettingsRecord& settings) {
  settings_ = settings;
  Load();
  covered_ = CurrentCoverage();
  if (Mode() == BackupMode::Immediately) RunFullPass(PassCause::MonitorStart);
}

MonitorLogic::Coverage MonitorLogic::CurrentCoverage() const {
  return {Mode(), settings_.folderList, settings_.backUpPath};
}

void MonitorLogic::RunFullPass(PassCause cause) {
  covered_ = CurrentCoverage();
  if (backupFolderWait_.Waiting()) return;  // the pass of the folder's return covers it
  SetWatchTimer(false);
  ShowLabel(kFullPassText);
  Run(PassRequest::Full(cause));
  SetWatchTimer(true);
}

void MonitorLogic::Tick(int index) {
  // A tick already queued when Pause switched the timers off.
  if (paused_) return;
  if (index == kScheduleTimer) ScheduleTick();
}

void MonitorLogic::ScheduleTick() {
  if (waitingForScheduledPass_) return;
  int64_t period = int64_t{settings_.backUpFreq} * 60;
  int32_t count = counter_;
  if (count != period) {
    ShowLabel(CountdownText(period - count));
    counter_ = count + 1;
    return;
  }
  counter_ = 0;
  if (backupFolderWait_.Waiting()) return;  // left to the pass of the folder's return
  view_.SetWindowVisible(false);
  waitingForScheduledPass_ = true;
  view_.RunBackup(PassCause::Schedule);
}

void MonitorLogic::PauseResume() {
  paused_ = !paused_;
  pauseCaption_ = paused_ ? kResumeCaption : kPauseCaption;
  view_.SetPauseCaption(pauseCaption_);
  if (paused_) {
    EnableTimer(kScheduleTimer, false);
    EnableTimer(kWatchTimer, false);
    watchAfterPass_ = false;
    ShowLabel(kPausedText);
    return;
  }
  // Resuming leaves the label to the next tick (to the watching text at once in Immediately
  // mode), or to the pass of what changed meanwhile. In Immediately mode the watches may have
  // missed what changed while paused: every listed folder is passed, with what was kept.
  Load();
  bool everyFolder = Mode() == BackupMode::Immediately;
  if (everyFolder) {
    covered_ = CurrentCoverage();
    view_.HoldPass(PassRequest::Full(PassCause::Resume));
  }
  if (!view_.ReleaseHeldPass()) return;
  // The pass of what changed meanwhile runs: its label stays until it has ended.
  counter_ = 0;
  SetWatchTimer(false);
  std::string label = std::exchange(changeLabelWhilePaused_, {});
  if (everyFolder) label = kFullPassText;
  if (!label.empty()) ShowLabel(label);
  SetWatchTimer(true);
}

void MonitorLogic::ApplySettings(const SettingsRecord& settings) {
  // Another backup folder: the one that was missing is no longer waited for.
  if (!EqualsIgnoringCase(settings.backUpPath, settings_.backUpPath) ||
      settings.backUpMark.id != settings_.backUpMark.id) {
    backupFolderWait_.Forget();
    view_.SetBackupFolderTimer(false);
  }
  settings_ = settings;
  if (!paused_) {
    Load();
    bool changed = !(CurrentCoverage() == covered_);
    covered_ = CurrentCoverage();
    if (changed && Mode() == BackupMode::Immediately) RunFullPass(PassCause::SettingsChanged);
    return;
  }
  EnableTimer(kScheduleTimer, false);
  EnableTimer(kWatchTimer, false);
}

void MonitorLogic::BackUpNow() { Run(PassRequest::Full(PassCause::BackUpNow)); }

void MonitorLogic::PassFinished() {
  if (view_.PassRunning()) return;
  if (waitingForScheduledPass_) {
    waitingForScheduledPass_ = false;
    counter_ = 0;
    view_.SetWindowVisible(true);
  }
  if (std::exchange(watchAfterPass_, false) && !paused_) EnableTimer(kWatchTimer, true);
}

void MonitorLogic::SetWatchTimer(bool enabled) {
  if (paused_) return;
  if (enabled && view_.PassRunning()) {
    watchAfterPass_ = true;
    return;
  }
  EnableTimer(kWatchTimer, enabled);
}

void MonitorLogic::SetStatusLabel(const std::string& text) {
  if (paused_) {
    changeLabelWhilePaused_ = text;  // shown when Resume backs up what changed
    return;
  }
  ShowLabel(text);
}

void MonitorLogic::BackUpChanges(const PassRequest& request) {
  if (paused_) {
    if (!request.Empty()) view_.HoldPass(request);
    return;
  }
  if (backupFolderWait_.Waiting()) return;  // left to the pass of the folder's return
  Run(request);
}

void MonitorLogic::PassEnded(bool missedBackupFolder) {
  backupFolderWait_.PassEnded(missedBackupFolder);
  view_.SetBackupFolderTimer(backupFolderWait_.Waiting());
}

void MonitorLogic::BackupFolderTick() { StartLook(backupFolderWait_.Tick()); }

void MonitorLogic::VolumeArrived() { StartLook(backupFolderWait_.VolumeArrived()); }

void MonitorLogic::BackupFolderLooked(bool back) {
  switch (backupFolderWait_.Looked(back, view_.PassRunning())) {
    case BackupFolderWait::Answer::Nothing:
      return;
    case BackupFolderWait::Answer::LookAgain:
      StartLook(backupFolderWait_.NextLook());
      return;
    case BackupFolderWait::Answer::RunPass:
      break;
  }
  view_.SetBackupFolderTimer(false);
  PassRequest request = PassRequest::Full(PassCause::BackupFolderBack);
  if (paused_)
    view_.HoldPass(request);
  else
    Run(request);
}

void MonitorLogic::StartLook(BackupFolderWait::Look look) {
  if (look != BackupFolderWait::Look::None)
    view_.LookForBackupFolder(look == BackupFolderWait::Look::Deep);
}

void MonitorLogic::Run(const PassRequest& request) {
  if (request.Empty()) return;
  counter_ = 0;
  if (request.full)
    view_.RunBackup(request.cause);
  else
    view_.RunBackupOf(request.targets);
}

void MonitorLogic::ShowLabel(const std::string& text) {
  // The schedule's ticks write the label every second: repaint only on a real change.
  if (text == label_) return;
  label_ = text;
  view_.SetLabel(text);
}
bool MonitorLogic::TimerEnabled(int index) const {
  if (index == kScheduleTimer) return scheduleEnabled_;
  if (index == kWatchTimer) return watchEnabled_;
  return false;
}

void MonitorLogic::EnableTimer(int index, bool enabled) {
  bool* state = index == kScheduleTimer ? &scheduleEnabled_
                : index == kWatchTimer  ? &watchEnabled_
                                        : nullptr;
  if (!state) return;  // a mode without a timer
  *state = enabled;
  if (index == kScheduleTimer) {
    view_.SetTimer(index, enabled);
    return;
  }
  // Watching needs no timer: the text is shown once, and stays until a change's pass.
  if (enabled && watchesArmed_) ShowLabel(kWatchingText);
}

void MonitorLogic::WatchesArmed() {
  watchesArmed_ = true;
  if (watchEnabled_ && !paused_) ShowLabel(kWatchingText);
}

}  // namespace tv
