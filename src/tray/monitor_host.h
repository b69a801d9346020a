#pragma once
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
class SettingsService;
class SettingsStore;

// The tray monitor as the program holds it: opens the window BackUpTimer (MonitorWindow), with its
// notification-area icon, its timers and, in Immediately mode, change watching. The window is
// loaded once per opening; this object outlives it, so that a pass that runs while the window is
// closed returns into a live object.
class MonitorHost {
 public:
  // title: the program's; settings: read when the window opens, and followed as they are saved
  // or reloaded; history: what the tip and the icon tell; state: where the overdue warning's time
  // is kept; windows: where the open window counts itself; onConfigure opens the folder list (the
  // window's Configure button and menu item).
  MonitorHost(std::string title, MonitorName& name, SettingsService& settings, BackupRunner& runner,
              History& history, SettingsStore& state, win::AppWindows& windows,
              std::function<void()> onConfigure);
  ~MonitorHost();

  // Shows the window, modeless, unless it is open already.
  void Show();
  bool IsOpen() const;
  // Whether the window takes the shell's change notifications (Immediately mode).
  bool ShellNotifyRegistered() const;
  // What "Restore files..." does (the icon's menu and the window's system menu).
  void SetRestoreFilesHandler(std::function<void()> onRestoreFiles) {
    onRestoreFiles_ = std::move(onRestoreFiles);
  }
  // What "Backup history..." does (the icon's menu and the window's system menu).
  void SetHistoryHandler(std::function<void()> onHistory) { onHistory_ = std::move(onHistory); }
  // What "Verify backup..." in the icon's menu does.
  void SetVerifyHandler(std::function<void()> onVerify) { onVerify_ = std::move(onVerify); }
  // The process is about to end: the icon must not stay behind in the notification area.
  void RemoveIcon();
  // Whether the open window is paused (passes held back).
  bool Paused() const;
  // A balloon on the icon, when the window is open: a warning, or good news. False when there is
  // no icon to tell it.
  bool Tell(const std::string& text, bool warning);

 private:
  std::string title_;
  MonitorName& name_;
  SettingsService& settings_;
  BackupRunner& runner_;
  History& history_;
  SettingsStore& state_;
  win::AppWindows& windows_;
  std::function<void()> onConfigure_;
  std::function<void()> onRestoreFiles_;
  std::function<void()> onHistory_;
  std::function<void()> onVerify_;
  std::unique_ptr<MonitorWindow> window_;
};

}  // namespace tv
