// The Restore window's restores: what is chosen, the questions asked before, and the progress and
// outcome of the restore running on the backup runner.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>

#include <memory>
#include <utility>

#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_runner_win.h"
#include "backup/versions/version_upkeep.h"
#include "history/history_file_win.h"
#include "history/pass_history.h"
#include "platform/win/error_text_win.h"
#include "platform/win/text_win.h"
#include "ui/restore_conflict_dialog_win.h"
#include "ui/restore_files_win.h"
#include "ui/time_text_win.h"
#include "ui/ui_api_win.h"
#include "ui/ui_ids.h"

namespace tv {

// The chosen version of the chosen file; the chosen folder, or the one shown, otherwise.
std::optional<RestoreStep> RestoreFiles::ChosenFileStep(const std::string* elsewhere) const {
  std::optional<Item> item = SelectedItem();
  if (!item || item->isFolder) return std::nullopt;
  std::optional<size_t> v = SelectedVersion();
  const auto& versions = index_->FileAt(item->id).versions;
  if (!v || *v >= versions.size()) return std::nullopt;
  return PlanFileRestore(*index_, item->id, versions[*v], elsewhere);
}

std::optional<IndexId> RestoreFiles::ChosenFolder() const {
  std::optional<Item> item = SelectedItem();
  if (item && item->isFolder) return item->id;
  if (!searching_ && folder_ != RestoreIndex::kRoot) return folder_;
  return std::nullopt;
}

void RestoreFiles::RestoreHere() {
  if (std::optional<RestoreStep> step = ChosenFileStep(nullptr))
    return StartRestore({*step}, step->to, LocalTimeText(step->stamp.modified));
  if (std::optional<IndexId> folder = ChosenFolder()) AskAndRestoreFolder(*folder, std::nullopt);
}

void RestoreFiles::RestoreElsewhere() {
  if (!SelectedItem() && !ChosenFolder()) return;
  std::string into = BrowseForFolder(hwnd_, "");
  if (into.empty() || Gone()) return;
  if (std::optional<RestoreStep> step = ChosenFileStep(&into))
    return StartRestore({*step}, step->to, LocalTimeText(step->stamp.modified));
  if (std::optional<IndexId> folder = ChosenFolder())
    StartRestore(PlanFolderRestore(*index_, *folder, std::nullopt, &into), into);
}

// The folder shown, not a folder chosen in it.
void RestoreFiles::RestoreFolderAsOf() {
  std::optional<IndexId> folder =
      searching_ || folder_ == RestoreIndex::kRoot ? std::nullopt : std::optional(folder_);
  if (!folder) {
    Ask("Open a folder first.", MB_OK | MB_ICONINFORMATION);
    return;
  }
  SYSTEMTIME local{};
  if (SendDlgItemMessageW(hwnd_, IDC_RESTORE_WHEN, DTM_GETSYSTEMTIME, 0,
                          reinterpret_cast<LPARAM>(&local)) != GDT_VALID)
    return;
  local.wMilliseconds = 0;  // the second shown, as shown
  std::optional<int64_t> when = TicksOfLocal(local);
  if (when) AskAndRestoreFolder(*folder, *when + kTicksPerSecond - 1);  // to the end of that second
}

void RestoreFiles::AskAndRestoreFolder(IndexId folder, std::optional<int64_t> when) {
  std::vector<RestoreStep> steps = PlanFolderRestore(*index_, folder, when);
  std::string path = index_->OriginalPath(folder);
  std::string moment = when ? "as it was at " + LocalTimeText(*when) : "as last backed up";
  if (steps.empty()) {
    Ask("The backup holds no file of " + path + " " + moment + ".", MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::string question = FolderRestoreQuestion(path, moment, steps.size());
  if (Ask(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  StartRestore(std::move(steps), path);
}

void RestoreFiles::StartRestore(std::vector<RestoreStep> steps, const std::string& what,
                                const std::string& asOf) {
  restoring_ = true;
  cancelLook_ = false;
  asOf_ = asOf;
  lastSummary_.clear();
  EnableActions();
  SetStatus("Looking at " + what + " before restoring...");
  auto planned = std::make_shared<std::vector<RestoreStep>>(std::move(steps));
  reader_.Run([this, planned, what, poster = tasks_.poster()] {
    WinFileSystem files;
    auto check = std::make_shared<RestoreCheck>(CheckRestore(files, *planned));
    poster.Post([this, planned, check, what] {
      Guarded([&] {
        if (!Gone()) Checked(std::move(*planned), *check, what);
      });
    });
  });
}

// The backup changed since the list was read: nothing is restored, and the list is read anew.
// Files there that the backup does not hold are asked about, one by one or all at once.
void RestoreFiles::Checked(std::vector<RestoreStep> steps, const RestoreCheck& check,
                           const std::string& what) {
  if (cancelLook_) return NothingRestored();
  if (!check.changed.empty()) return Refused();
  ConflictQuestions questions(check.conflicts);
  while (std::optional<size_t> next = questions.Next()) {
    const FileStamp& found = check.found[check.conflicts.size() - questions.Left()];
    std::string foundText =
        "modified " + LocalTimeText(found.modified) + ", " + SizeText(found.size);
    std::optional<ConflictAnswer> answer =
        AskConflict(hwnd_, ConflictQuestion(steps[*next], foundText), questions.Left());
    if (Gone()) return;
    if (!answer) return NothingRestored();
    questions.Answer(answer->choice, answer->forAll);
  }
  questions.ApplyTo(steps);
  RunRestoreJob(std::move(steps), what);
}

void RestoreFiles::NothingRestored() {
  restoring_ = false;
  SetStatus("Nothing was restored.");
  EnableActions();
}

void RestoreFiles::Refused() {
  restoring_ = false;
  lastSummary_ =
      std::string(kChangedText) + ": nothing was restored. Here is the backup as it is now.";
  ReadAgain();
}

// The restore runs on the runner, one at a time with the backup passes, behind its progress
// window; this window shows its progress too, and its outcome.
void RestoreFiles::RunRestoreJob(std::vector<RestoreStep> steps, const std::string& what) {
  SetStatus(runner_.Busy() ? "Waiting for the backup that runs, then restoring " + what + "..."
                           : "Restoring " + what + "...");
  restore_ = std::make_shared<RestoreTicket>(static_cast<RestoreListener&>(*this));
  runner_.RunJob(std::make_unique<RestoreJob>(
      std::move(steps), index_->BackupPath(), restore_,
      [backup = settings_.backUpPath, mode = settings_.backUpType](const RestoreReport& report) {
        win::AddToHistory(RestoreHistoryRecord(report, backup, mode, win::SystemErrorText));
      }));
}

void RestoreFiles::CancelRestore() {
  if (!restore_) {  // still looking at the places: nothing starts
    cancelLook_ = true;
    SetStatus("Cancelling...");
    return;
  }
  restore_->Cancel();
  SetStatus("Cancelling after the file being restored...");
}

// "Restoring 3 of 10: C:\Docs\a.txt", and the progress bar.
void RestoreFiles::ShowProgress(size_t done, size_t total, const std::string& path) {
  if (!restoring_ || !restore_) return;
  SendDlgItemMessageW(hwnd_, IDC_RESTORE_PROGRESS, PBM_SETRANGE32, 0, static_cast<LPARAM>(total));
  SendDlgItemMessageW(hwnd_, IDC_RESTORE_PROGRESS, PBM_SETPOS, done, 0);
  if (!restore_->CancelAsked())
    SetStatus("Restoring " + std::to_string(done + 1) + " of " + std::to_string(total) + ": " +
              path);
}

void RestoreFiles::ShowOutcome(const RestoreReport& report) {
  restoring_ = false;
  restore_.reset();
  SendDlgItemMessageW(hwnd_, IDC_RESTORE_PROGRESS, PBM_SETPOS, 0, 0);
  std::string summary = RestoreSummary(report, asOf_);
  SetStatus(summary);
  if (!report.failures.empty() && !Ask(summary, MB_OK | MB_ICONWARNING)) return;
  // The backup gained the files kept on the way: read it again, and come back to the same place.
  lastSummary_ = summary;
  ReadAgain();
}

}  // namespace tv
