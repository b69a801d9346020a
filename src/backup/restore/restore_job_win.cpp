#include "backup/restore/restore_job_win.h"

#include <windows.h>

#include <ctime>
#include <exception>

#include "backup/medium/copy_record_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/pass/pass_log.h"
#include "backup/pass/pass_log_win.h"
#include "backup/versions/version_shelf_win.h"
#include "common/text.h"
#include "paths/paths.h"
#include "platform/win/error_text_win.h"
#include "platform/win/log_win.h"

namespace tv {

RestoreContents ReadRecordedContents(const std::string& backupPath) {
  std::optional<CopyRecord> record;
  FolderIdentity folder = IdentifyFolder(backupPath);
  if (folder.found) {
    // Found by the backup folder's identity and path alone, as a verification finds it.
    CopyRecordScope scope{folder.volume, folder.index, FoldCase(NormalPath(backupPath)), false, {}};
    if (auto bytes = WinCopyRecordStore().Load(scope)) record = ParseCopyRecord(*bytes);
  }
  return RestoreContents(backupPath, std::move(record),
                         [](const std::string& path) { return WinVersionShelf().ReadText(path); });
}

void RestoreJob::Run(JobProgress& progress) {
  progress_ = &progress;
  int64_t started = std::time(nullptr);
  try {
    WinFileSystem files;
    RestoreContents contents = ReadRecordedContents(backupPath_);
    report_ = RunRestore(files, steps_, *this, &contents);
  } catch (const std::exception&) {
    // Only a system out of memory or threads gets here: told, never taken for a clean restore.
    report_.failures.push_back(
        {RestoreFailureKind::NotRestored, "", static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY), {}});
  }
  report_.started = started;
  report_.finished = std::time(nullptr);
  win::AppendLogLines(RestoreLogLines(report_, FormatClockTime(LocalClockTime(report_.started)),
                                      win::SystemErrorText));
  if (logged_) logged_(report_);
  progress_ = nullptr;
}

void RestoreJob::Finished() {
  if (RestoreListener* listener = ticket_->Listener()) listener->RestoreFinished(report_);
}

// The progress window shows the file; the asker its count, at most every 100 ms.
void RestoreJob::Step(size_t done, size_t total, const std::string& path) {
  progress_->SetLabel("Restoring " + path);
  progress_->HandlePendingEvents();
  if (!throttle_.Due()) return;
  progress_->Post([ticket = ticket_, done, total, path] {
    if (RestoreListener* listener = ticket->Listener())
      listener->RestoreProgressed(done, total, path);
  });
}

bool RestoreJob::Cancelled() { return ticket_->CancelAsked() || progress_->StopRequested(); }

}  // namespace tv
