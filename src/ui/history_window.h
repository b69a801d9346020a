#pragma once
// The Backup history window: the passes and restores on record, newest first, and the state of the
// backup in words.
#include <string>
#include <utility>

namespace tv::win {
class AppWindows;
}

namespace tv {

class BackupHistory;

// Opens the window BackupHistory, at most one at a time. It reads the history file on a thread of
// its own when it opens, and again whenever the file changes (a pass of this process or of the
// tray monitor ended); the open window counts itself among the program's windows.
class HistoryWindow {
 public:
  HistoryWindow(std::string title, win::AppWindows& windows)
      : title_(std::move(title)), windows_(windows) {}
  HistoryWindow(const HistoryWindow&) = delete;
  HistoryWindow& operator=(const HistoryWindow&) = delete;

  // Shows the window, modeless; brings it to the front when it is open already.
  void Show();
  bool IsOpen() const { return open_ != nullptr; }

 private:
  std::string title_;
  win::AppWindows& windows_;
  BackupHistory* open_ = nullptr;  // the window deletes itself when it is destroyed
};

}  // namespace tv
