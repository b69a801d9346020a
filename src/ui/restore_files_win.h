#pragma once
// RestoreFiles, the Restore window: a modeless dialog from the resources. Its parts live in files
// of their own: the window and its commands (restore_window_win.cpp), the layout
// (restore_layout_win.cpp), reading the backup and browsing it (restore_browse_win.cpp), search
// (restore_search_win.cpp) and the restores with their questions (restore_dialogs_win.cpp).
//
// The backup is read on the window's own thread of work, at once from the passes' records and
// then confirmed by a listing, and source folders are looked at on another; each result comes
// back as a task posted to this window's thread (win::UiTasks). Restores run on the backup runner
// as jobs and tell the window through the runner's posted tasks. Nothing reaches the window once it
// is gone: its tasks are dropped with it, its restore forgets it, and the object outlives every
// handler that runs while it is destroyed (a message box that is open when the window is closed).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backup/restore/restore_index.h"
#include "backup/restore/restore_job_win.h"
#include "backup/restore/restore_run.h"
#include "common/task_thread.h"
#include "common/text.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/ui_task_win.h"
#include "settings/settings.h"
#include "ui/restore_rows.h"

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
  // Where the user is, by paths, kept over a new reading of the backup: the folder shown or the
  // search, the chosen line and version, and how far the list is scrolled. The version is found
  // again by its stamp, or by its name in the versions tree where the list knew it by its name
  // alone (read from the records, without a size).
  struct ViewPlace {
    std::string folder;
    std::optional<std::string> query;
    std::string chosen;
    bool chosenFolder = false;
    std::optional<StoredVersion> version;
    LRESULT top = 0;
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
  // Reads the backup again when the history tells of a pass or restore ended since it was read,
  // in this process or another: what the list shows stays true to the backup.
  void LookAtHistory();

  // ---- layout (restore_layout_win.cpp) ----
  void Layout();
  void PlaceWindow();
  void RememberPlace();
  SIZE LeastSize();
  int LeastClientWidth();
  int RightColumnWidth();
  int DatePickerWidth();
  void Place(int id, int x, int y, int w, int h);

  // ---- the lists (restore_lists_win.cpp) ----
  void SetUpLists();
  void SizeListColumns();
  void NoteDraggedWidths();
  void NoteFittedWidths();
  int IconOf(const Item& item);
  void SortItems();
  void SortBy(int column);
  std::vector<std::string> ItemCells(const Item& item) const;
  std::vector<std::optional<int64_t>> KeptTimesOf(IndexId file) const;
  std::optional<size_t> SelectedVersion() const;
  INT_PTR OnNotify(const NMHDR& note);

  // ---- reading the backup and browsing it (restore_browse_win.cpp) ----
  void ReadBackup();
  void ReadAgain();  // keeping the user's place
  void TryAgain();
  std::vector<std::string> ListedServers() const;
  void BackupRead(RestoreIndexResult result);
  std::string BackupStatus(const RestoreIndexResult& result) const;
  void BackupListed(RestoreIndexResult result, bool sameAsShown);
  void ShowPending();
  void ShowFolder(IndexId folder);
  void FillItems();
  std::optional<Item> SelectedItem() const;
  void SelectItem(const Item& wanted);
  void ShowVersions();
  void OpenSelected();
  // A read-only copy of the chosen version, in a temporary folder, opened with its program.
  void OpenVersion();
  // Asks whether to open a look copy of a damaged version; removes it when not.
  bool OpenDamaged(const std::wstring& path, const std::string& what);
  void Up();
  void MarkSources(std::vector<IndexId> folders);
  void RefreshItems();
  ViewPlace CurrentPlace() const;
  void ShowPlace(const ViewPlace& place);
  std::string ItemPath(const Item& item) const;

  // ---- browsing by time (restore_time_win.cpp) ----
  void FillTimes();
  void EnableTimes();
  std::optional<std::optional<int64_t>> NeighbourTime(bool earlier) const;
  void StepTime(bool earlier);
  void TimeChosen();
  void PickerChanged();
  void ShowTime(std::optional<int64_t> time, bool setPicker = true);
  std::optional<int64_t> ShownMoment() const;
  // The version of a file the list shows: as of the time shown, else the newest.
  const StoredVersion* ShownVersion(IndexId file) const;

  // ---- search (restore_search_win.cpp) ----
  void Search();
  void ShowFound(const std::string& query);

  // ---- restoring (restore_dialogs_win.cpp) ----
  std::optional<RestoreStep> ChosenFileStep(const std::string* elsewhere) const;
  std::optional<IndexId> ChosenFolder() const;
  void RestoreHere();
  void RestoreElsewhere();
  void RestoreFolderAsOf();
  void AskAndRestoreFolder(IndexId folder, std::optional<int64_t> when);
  // Looks at the places first (on the thread of work), asks about files the backup does not
  // hold, then restores on the runner.
  void StartRestore(std::vector<RestoreStep> steps, const std::string& what,
                    const std::string& asOf = "");
  void Checked(std::vector<RestoreStep> steps, const RestoreCheck& check, const std::string& what);
  void RunRestoreJob(std::vector<RestoreStep> steps, const std::string& what);
  void Refused();
  void NothingRestored();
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
  // The copies alone are shown, the older versions still read: nothing is restored or opened.
  bool versionsPending_ = false;
  std::string lastSummary_;        // what the last restore did, on show over a new reading
  std::string asOf_;               // the time of the version a single-file restore puts back
  std::optional<ViewPlace> keep_;  // the place to come back to once the backup is read again
  std::string query_;              // the search shown, while searching_
  std::optional<std::pair<uint64_t, int64_t>> historyMark_;  // size and time when last read
  RestoreColumn sortColumn_ = RestoreColumn::Name;
  bool sortAscending_ = true;
  bool columnsForSearch_ = false;               // the file list's columns are a search's
  bool filling_ = false;                        // the lists are being filled: no news from them
  std::unordered_map<std::string, int> icons_;  // the shell's icon by extension
  // Column widths by "Items.Name": as the user dragged them (at the screen's pixels per inch
  // now), and as the window last set them.
  std::map<std::string, int> draggedWidths_, fittedWidths_;
  std::vector<int64_t> times_;  // the backup's times under the folder shown, newest first
  struct TimesKey {             // what times_ were worked out for
    IndexId folder;
    unsigned generation;
    bool operator==(const TimesKey&) const = default;
  };
  std::optional<TimesKey> timesKey_;
  std::optional<int64_t> viewTime_;  // the second the folder is shown at; none: as last backed up
  bool settingPicker_ = false;
  bool cancelLook_ = false;  // Cancel while the places are looked at, before the restore runs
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
