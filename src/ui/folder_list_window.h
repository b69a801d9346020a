#pragma once
#include <functional>

#include "common/identity.h"

namespace tv::win {
class AppWindows;
}

namespace tv {

class SettingsStore;
class TessvaleMain;
struct SettingsRecord;

// Opens the folder list window TessvaleMain, at most one at a time. Close stores the list and
// the settings into the record and the store, then calls onSaved. The open window counts itself
// among the program's windows.
class FolderListWindow {
 public:
  FolderListWindow(const ProgramIdentity& identity, SettingsRecord& settings, SettingsStore& store,
                   win::AppWindows& windows, std::function<void()> onSaved,
                   std::function<void()> onRestore = {}, std::function<void()> onHistory = {})
      : identity_(identity),
        settings_(settings),
        store_(store),
        windows_(windows),
        onSaved_(std::move(onSaved)),
        onRestore_(std::move(onRestore)),
        onHistory_(std::move(onHistory)) {}
  FolderListWindow(const FolderListWindow&) = delete;
  FolderListWindow& operator=(const FolderListWindow&) = delete;

  // ShowTessvaleMain: shows the window, modeless; brings it to the front when already open.
  void Show();

 private:
  const ProgramIdentity& identity_;
  SettingsRecord& settings_;
  SettingsStore& store_;
  win::AppWindows& windows_;
  std::function<void()> onSaved_;
  std::function<void()> onRestore_;  // File > Restore files...
  std::function<void()> onHistory_;  // File > Backup history...
  TessvaleMain* open_ = nullptr;     // the window deletes itself when it is destroyed
};

}  // namespace tv
