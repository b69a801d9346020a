#pragma once
// The tray monitor window BackUpTimer: a modeless dialog that lives as a notification-area icon,
// delivers its timers' ticks to MonitorLogic and, in Immediately mode, watches the folders.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backup/pass/backup_runner_win.h"
#include "history/backup_state.h"
#include "history/history.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/handles_win.h"
#include "platform/win/ui_task_win.h"
#include "settings/settings_service.h"
#include "tray/monitor_commands.h"
#include "tray/monitor_icon_win.h"
#include "tray/monitor_logic.h"
#include "tray/schedule_timers_win.h"
#include "watch/change_watch_win.h"

namespace tv::win {
class AppWindows;
}

namespace tv {

class MonitorName;
class SettingsStore;

// The window itself: its load and unload, the messages of other processes, and its commands. The
// icon (MonitorIcon), the change watching (ChangeWatch) and the timers (ScheduleTimers) are parts
// of it; the monitor's behaviour is MonitorLogic's.
class MonitorWindow : public MonitorView, public win::DialogWindow<MonitorWindow> {
 public:
  // settings: followed while the window is open (taken when it loads, then at each save);
  // history: what the tip and the icon tell; state: where the overdue warning's time is kept.
  MonitorWindow(const std::string& title, MonitorName& name, SettingsService& settings,
                BackupRunner& runner, History& history, SettingsStore& state,
                win::AppWindows& windows, std::function<void()> onConfigure)
      : title_(title),
        name_(name),
        settings_(settings),
        runner_(runner),
        history_(history),
        state_(state),
        windows_(windows),
        onConfigure_(std::move(onConfigure)),
        monitor_(*this),
        icon_(title),
        watch_(monitor_, title) {
    AddCommands();
  }

  bool IsOpen() const { return hwnd_ != nullptr; }
  void SetRestoreFilesHandler(std::function<void()> handler) {
    onRestoreFiles_ = std::move(handler);
  }
  void SetHistoryHandler(std::function<void()> handler) { onHistory_ = std::move(handler); }
  void SetVerifyHandler(std::function<void()> handler) { onVerify_ = std::move(handler); }
  void Open();
  void RemoveIcon() { RemoveFromTray(); }
  bool ShellNotifyRegistered() const { return watch_.ShellNotifyRegistered(); }
  bool Paused() const { return monitor_.Paused(); }
  // A balloon on the icon: a warning, or good news.
  void Tell(const std::string& text, bool warning) { icon_.Tell(text, warning); }

  // MonitorView
  void SetTimer(int index, bool enabled) override { timers_.Set(index, enabled); }
  void SetLabel(const std::string& text) override;
  void SetPauseCaption(const std::string& caption) override;
  void SetWindowVisible(bool visible) override;
  void RunBackup(PassCause cause) override {
    runner_.RunBackup(cause);
    ShowState();
  }
  void RunBackupOf(const std::vector<PassTarget>& targets) override {
    runner_.RunBackupOf(targets);
    ShowState();
  }
  bool PassRunning() const override { return runner_.Busy(); }
  void HoldPass(const PassRequest& request) override { runner_.HoldPass(request); }
  bool ReleaseHeldPass() override { return runner_.ReleaseHeldPass(); }
  void SetBackupFolderTimer(bool enabled) override;
  void LookForBackupFolder(bool deep) override;

 private:
  friend class win::DialogWindow<MonitorWindow>;
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void FormLoad();
  void FormUnload();
  void AddToTray();
  void RemoveFromTray() { icon_.Hide(); }
  // Messages from other processes, by their registered numbers.
  bool OnRegisteredMessage(UINT message);
  // Saved settings, from this process or reloaded after another one saved them.
  void SettingsSaved(const SettingsRecord& settings);
  void ReloadSettings();
  void ExitRequested();
  void SessionEnding();
  void PassFinished(const PassReport& report);
  // A drive plugged in (a volume arriving): a missing backup folder may be back.
  void DeviceChanged(WPARAM event, LPARAM data);
  // The tip and the icon's look from the history, the runner and Pause; and the overdue warning
  // when it is due (not while a pass runs: it may be the one that ends it).
  void ShowState();
  void WarnIfOverdue();
  void StateTick();

  // Each command with the ids that reach it: its button, its menu item, Enter or Esc.
  void AddCommands();
  void Command1Click() { monitor_.PauseResume(); }  // Pause / Resume
  void Command2Click() { FormUnload(); }            // Exit
  void Command3Click() { monitor_.BackUpNow(); }    // Back up now
  void Command4Click() { onConfigure_(); }          // Configure
  void Command5Click() { AddToTray(); }             // Back to tray
  void RestoreClick();
  void ShowLogClick();

  std::string title_;
  MonitorName& name_;
  SettingsService& settings_;
  SettingsService::Subscription followed_;  // while the window is open
  BackupRunner& runner_;
  History& history_;
  SettingsStore& state_;
  BackupStanding standing_;  // what the history says, kept up to date with each pass
  int32_t overdueDays_ = kDefaultOverdueDays;  // as saved
  win::AppWindows& windows_;
  std::function<void()> onConfigure_;
  std::function<void()> onRestoreFiles_;
  std::function<void()> onHistory_;
  std::function<void()> onVerify_;  // the icon's "Verify backup..."
  win::UniqueWindow owner_;         // hidden: an owned window stays out of the taskbar
  MonitorLogic monitor_;
  MonitorIcon icon_;
  ChangeWatch watch_;
  ScheduleTimers timers_;
  MonitorCommands commands_;
  win::UiTasks tasks_;  // answers of the looks for a missing backup folder
  UINT runPassMessage_ = 0, settingsChangedMessage_ = 0, exitMessage_ = 0;
  bool keepNameUntilExit_ = false;  // the uninstaller waits for the name to go with the process
};

}  // namespace tv
