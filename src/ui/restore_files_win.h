#pragma once
// RestoreFiles, the Restore window: a modeless dialog from the resources. Its parts live in files
// of their own: the window and its commands (restore_window_win.cpp), the layout
// (restore_layout_win.cpp), reading the backup and browsing it (restore_browse_win.cpp), search
// (restore_search_win.cpp) and the restores with their questions (restore_dialogs_win.cpp).
//
// The backup is read on the window's own thread of work, at once from the passes' records and
// then confirmed by a listing, and source folders are looked at on another; each result comes
// back as a task posted to this window's thread (win::UiTasks). Restores run on the
// backup runner as jobs and tell the window through the runner's posted tasks. Nothing reaches
// the window once it is gone: its tasks are dropped with it, its restore forgets it, and the
// object outlives every handler that runs while it is destroyed (a message box that is open when
// the window is closed).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backup/restore/restore_index.h"
#include "backup/restore/restore_job_win.h"
#include "backup/restore/restore_run.h"
#include "common/task_thread.h"
#include "common/text.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/ui_task_win.h"
#include "settings/settings.h"

namespace tv {

namespace win {
class AppWindows;
}
class BackupRunner;

class RestoreFiles : public win::DialogWindow<RestoreFiles>, private RestoreListener {
 public:
  RestoreFiles(const std::string& title, const SettingsRecord& settings, win::AppWindows& windows,
               BackupRunner& runner, std::string startPath, std::function<void()> onGone);

  HWND Window() const { return hwnd_; }

  // Opens the window at path once the backup is read (at once when it is).
  void OpenAt(const std::string& path);

  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return DialogProc(dialog, message, wParam, lParam);
  }

 private:
  friend class win::DialogWindow<RestoreFiles>;

  // One line of the list: a folder or a file of the index.
  struct Item {
    bool isFolder;
    IndexId id;
  };

  // ---- the window (restore_window_win.cpp) ----
  // Every way in (a message, a posted result, the restore's news) runs through here: the window
  // may be destroyed meanwhile (a close while a message box is open), and the object then goes
  // only when the outermost of them has returned.
  template <typename Handler>
  auto Guarded(Handler&& handler) {
    struct Depth {
      RestoreFiles* self;
      ~Depth() {
        if (--self->depth_ == 0 && self->destroyed_) delete self;
      }
    };
    ++depth_;
    Depth depth{this};
    return handler();
  }
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return Guarded([&] { return Handle(msg, wParam, lParam); });
  }
  INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnCommand(int id, int code);
  BOOL Form_Load();
  void Form_Unload();
  void Close();
  // A message box owned by the window; nullopt when the window was closed while it was open.
  std::optional<int> Ask(const std::string& text, UINT flags);
  bool Gone() const { return hwnd_ == nullptr; }
  void SetStatus(const std::string& text);
  void EnableActions();
  HWND Item_(int id) const { return GetDlgItem(hwnd_, id); }

  // ---- layout (restore_layout_win.cpp) ----
  void Layout();
  int DatePickerWidth();
  void Place(int id, int x, int y, int w, int h);
  void SetColumns(int id, std::initializer_list<const wchar_t*> widest);

  // ---- reading the backup and browsing it (restore_browse_win.cpp) ----
  void ReadBackup();
  std::vector<std::string> ListedServers() const;
  void BackupRead(RestoreIndexResult result);
  std::string BackupStatus(const RestoreIndexResult& result) const;
  void BackupListed(RestoreIndexResult result, bool sameAsShown);
  void ChooseAgain(const std::string& file, const std::optional<std::string>& version);
  void ShowPending();
  void ShowFolder(IndexId folder);
  void FillItems();
  std::string ItemText(const Item& item) const;
  std::optional<Item> SelectedItem() const;
  void SelectItem(const Item& wanted);
  void ShowVersions();
  void OpenSelected();
  void Up();
  void MarkSources(std::vector<IndexId> folders);
  void RefreshItems();

  // ---- search (restore_search_win.cpp) ----
  void Search();

  // ---- restoring (restore_dialogs_win.cpp) ----
  std::optional<RestoreStep> ChosenFileStep(const std::string* elsewhere) const;
  std::optional<IndexId> ChosenFolder() const;
  void RestoreHere();
  void RestoreElsewhere();
  void RestoreFolderAsOf();
  void AskAndRestoreFolder(IndexId folder, std::optional<int64_t> when);
  void StartRestore(std::vector<RestoreStep> steps, const std::string& what);
  void CancelRestore();
  // RestoreListener, on the window thread.
  void RestoreProgressed(size_t done, size_t total, const std::string& path) override {
    Guarded([&] { ShowProgress(done, total, path); });
  }
  void RestoreFinished(const RestoreReport& report) override {
    Guarded([&] { ShowOutcome(report); });
  }
  void ShowProgress(size_t done, size_t total, const std::string& path);
  void ShowOutcome(const RestoreReport& report);

  const std::string& title_;
  const SettingsRecord settings_;  // as saved when the window opened
  win::AppWindows& windows_;
  BackupRunner& runner_;
  std::string pendingPath_;  // where to open once the backup is read
  std::function<void()> onGone_;
  std::optional<RestoreIndex> index_;
  unsigned generation_ = 0;   // counts the readings of the backup
  unsigned readings_ = 0;     // counts the readings asked for: only the last one is shown
  std::set<IndexId> marked_;  // folders whose sources were looked at
  IndexId folder_ = RestoreIndex::kRoot;
  bool searching_ = false;
  std::vector<Item> items_;
  bool reading_ = false, restoring_ = false;
  bool confirming_ = false;  // shown from the records; the listing that confirms them runs
  std::string lastSummary_;
  std::shared_ptr<RestoreTicket> restore_;  // the restore asked for, until it has ended
  int depth_ = 0;           // handlers running (more than one while a message box is open)
  bool destroyed_ = false;  // the window is gone; the object goes when its handlers have returned
  std::atomic<bool> stop_ = false;  // the window goes: reading ends early
  // The reading of the backup under way ends early: the window goes, or reads it again.
  std::shared_ptr<std::atomic<bool>> readingStop_;
  win::UiTasks tasks_;  // results of the reader, run on the window's thread while it exists
  // Reads the backup, so that a long listing keeps no source folder from being looked at.
  TaskThread backupReader_;
  TaskThread reader_;  // last: it ends first, before what its tasks use
};

}  // namespace tv
