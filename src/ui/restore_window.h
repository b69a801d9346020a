#pragma once
// The Restore window: what the backup holds, under the paths it came from, and the way back.
#include <string>
#include <utility>

namespace tv::win {
class AppWindows;
}

namespace tv {

class BackupRunner;
class RestoreFiles;
class SettingsService;

// Opens the window RestoreFiles, at most one at a time. It takes the backup folder and the folder
// list from the saved settings when it opens; the open window counts itself among the program's
// windows. Its restores run on the runner, one at a time with the backup passes, each as a job of
// its own that tells this window (not the tray) its outcome.
class RestoreWindow {
 public:
  RestoreWindow(std::string title, const SettingsService& settings, win::AppWindows& windows,
                BackupRunner& runner)
      : title_(std::move(title)), settings_(settings), windows_(windows), runner_(runner) {}
  RestoreWindow(const RestoreWindow&) = delete;
  RestoreWindow& operator=(const RestoreWindow&) = delete;

  // Shows the window, modeless, at path (a file or folder as it was backed up from) when one is
  // given; brings it to the front, there, when it is open already.
  void Show(const std::string& path = "");
  bool IsOpen() const { return open_ != nullptr; }

 private:
  std::string title_;
  const SettingsService& settings_;
  win::AppWindows& windows_;
  BackupRunner& runner_;
  RestoreFiles* open_ = nullptr;  // the window's object deletes itself once it is destroyed
};

}  // namespace tv
