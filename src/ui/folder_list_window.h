#pragma once
#include <functional>

#include "common/identity.h"

namespace tv::win {
class AppWindows;
}

namespace tv {

class SettingsService;
class TessvaleMain;

// Opens the folder list window TessvaleMain, at most one at a time. The window edits a copy of the
// saved settings, taken when it opens (the Settings dialog edits that copy too); Close saves it,
// then calls onSaved. The close box, or a save the store refuses, leaves the saved settings as
// they were. The open window counts itself among the program's windows.
class FolderListWindow {
 public:
  FolderListWindow(const ProgramIdentity& identity, SettingsService& settings,
                   win::AppWindows& windows, std::function<void()> onSaved,
                   std::function<void()> onRestore, std::function<void()> onBackUpNow,
                   std::function<void()> onHistory)
      : identity_(identity),
        settings_(settings),
        windows_(windows),
        onSaved_(std::move(onSaved)),
        onRestore_(std::move(onRestore)),
        onBackUpNow_(std::move(onBackUpNow)),
        onHistory_(std::move(onHistory)) {}
  FolderListWindow(const FolderListWindow&) = delete;
  FolderListWindow& operator=(const FolderListWindow&) = delete;

  // ShowTessvaleMain: shows the window, modeless; brings it to the front when already open.
  void Show();
  // File > Verify backup...: told once its dialog's Start was chosen, with the dialog's choice.
  void SetVerifyHandler(std::function<void(bool compareContents)> handler) {
    onVerify_ = std::move(handler);
  }

 private:
  const ProgramIdentity& identity_;
  SettingsService& settings_;
  win::AppWindows& windows_;
  std::function<void()> onSaved_;
  std::function<void()> onRestore_;    // File > Restore files...
  std::function<void()> onBackUpNow_;  // Back up now, after the edits were saved
  std::function<void()> onHistory_;    // File > Backup history...
  std::function<void(bool)> onVerify_;
  TessvaleMain* open_ = nullptr;  // the window deletes itself when it is destroyed
};

}  // namespace tv
