#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tv::win {
class AppWindows;
}

namespace tv {

class BackupRunner;
class History;
class MonitorName;
class MonitorWindow;
class SettingsStore;
struct SettingsRecord;

// The tray monitor as the program holds it: opens the window BackUpTimer (MonitorWindow), with its
// notification-area icon, its timers and, in Immediately mode, change watching. The window is
// loaded once per opening; this object outlives it, so that a pass that runs while the window is
// closed returns into a live object.
class MonitorHost {
 public:
  // title: the program's; history: what the tip and the icon tell; windows: where the open window
  // counts itself; onConfigure opens the folder list (the window's Configure button and menu item).
  MonitorHost(std::string title, MonitorName& name, SettingsRecord& settings,
              int32_t& scheduleCounter, SettingsStore& store, BackupRunner& runner,
              History& history, win::AppWindows& windows, std::function<void()> onConfigure);
  ~MonitorHost();

  // Shows the window, modeless, unless it is open already.
  void Show();
  bool IsOpen() const;
  // The settings were saved: mode, period, backup folder, list and watches follow at once.
  void SettingsSaved();
  // Whether the window takes the shell's change notifications (Immediately mode).
  bool ShellNotifyRegistered() const;
  // What "Restore files..." does (the icon's menu and the window's system menu).
  void SetRestoreFilesHandler(std::function<void()> onRestoreFiles) {
    onRestoreFiles_ = std::move(onRestoreFiles);
  }
  // What "Backup history..." does (the icon's menu and the window's system menu).
  void SetHistoryHandler(std::function<void()> onHistory) { onHistory_ = std::move(onHistory); }
  // The process is about to end: the icon must not stay behind in the notification area.
  void RemoveIcon();

 private:
  std::string title_;
  MonitorName& name_;
  SettingsRecord& settings_;
  int32_t& scheduleCounter_;
  SettingsStore& store_;
  BackupRunner& runner_;
  History& history_;
  win::AppWindows& windows_;
  std::function<void()> onConfigure_;
  std::function<void()> onRestoreFiles_;
  std::function<void()> onHistory_;
  std::unique_ptr<MonitorWindow> window_;
};

}  // namespace tv
