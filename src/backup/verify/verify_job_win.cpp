#include "backup/verify/verify_job_win.h"

#include <windows.h>

#include <ctime>
#include <exception>

#include "backup/medium/copy_record_win.h"
#include "backup/medium/file_calls_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_folder_win.h"
#include "backup/pass/pass_log_win.h"
#include "backup/verify/rolling_check.h"
#include "backup/versions/version_shelf_win.h"
#include "common/text.h"
#include "paths/paths.h"
#include "platform/win/error_text_win.h"
#include "platform/win/handles_win.h"
#include "platform/win/log_win.h"
#include "platform/win/text_win.h"
#include "settings/registry_store_win.h"

namespace tv {

namespace {

// The copy step's block: a verification reads as fast as a pass copies.
constexpr DWORD kBlock = 256 * 1024;

class WinVerifyFiles : public VerifyFiles {
 public:
  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override {
    return files_.List(folder, entries);
  }

  std::optional<ContentHash> ReadContent(const std::string& path, const std::function<bool()>& stop,
                                         uint32_t& error, uint64_t& bytes) override {
    // Others may go on using the file: reading it must never make their work fail.
    win::UniqueHandle file(CreateFileW(win::ExtendedPath(path).c_str(), GENERIC_READ,
                                       file_calls::kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
      error = GetLastError();
      return std::nullopt;
    }
    block_.resize(kBlock);
    ContentHasher hasher;
    for (;;) {
      DWORD read = 0;
      if (!ReadFile(file.get(), block_.data(), kBlock, &read, nullptr)) {
        error = GetLastError();
        return std::nullopt;
      }
      if (read == 0) return hasher.Result();
      hasher.Add(block_.data(), read);
      bytes += read;
      // A large file is no reason to make Exit wait.
      if (stop()) {
        error = ERROR_CANCELLED;
        return std::nullopt;
      }
    }
  }

  std::optional<FileStamp> Stamp(const std::string& path) override {
    std::optional<FolderEntry> item = ProbeItem(path);
    if (!item || item->isFolder) return std::nullopt;
    return item->stamp;
  }

  std::optional<std::string> ReadText(const std::string& path) override {
    return WinVersionShelf().ReadText(path);
  }

  FsResult CopyAgain(const std::string& source, const std::string& target,
                     const std::string& versionFolder, const std::optional<ContentHash>& replaced,
                     std::optional<ContentHash>& content) override {
    return files_.CopyFileKeepingContent(source, target, versionFolder, replaced, content);
  }

  WinFileSystem& files() { return files_; }

 private:
  WinFileSystem files_;
  std::vector<char> block_;
};

// Sets up the verification of the loaded record; false when there is nothing to do.
using PrepareVerify = std::function<bool(const CopyRecord& record, VerifyRequest& request)>;

VerifyReport Verify(const std::string& storedPath, const BackupFolderMark& mark,
                    bool compareContents, ProgressSink& progress,
                    const PrepareVerify& prepare = nullptr, bool* ran = nullptr) {
  VerifyReport report;
  BackupFolderReady ready = PrepareBackupFolder(storedPath, mark);
  report.backupFolder = NormalPath(ready.path.empty() ? storedPath : ready.path);
  if (ready.failure) {
    report.backupFolderMissing = true;
    return report;
  }
  WinVerifyFiles files;
  FolderIdentity backup = files.files().Identify(report.backupFolder);
  if (!backup.found) {
    report.backupFolderMissing = true;
    return report;
  }
  MediumTimes medium = files.files().LearnTimes(report.backupFolder);
  WinCopyRecordStore records;
  CopyRecordScope scope{backup.volume, backup.index, FoldCase(report.backupFolder), false, medium};
  std::optional<CopyRecord> stored;
  if (auto bytes = records.Load(scope)) stored = ParseCopyRecord(*bytes);
  CopyRecord record;
  if (stored)
    record = std::move(*stored);
  else
    record.scope = scope;
  std::string before = SerializeCopyRecord(record);
  VerifyRequest request{report.backupFolder, compareContents, medium, {}};
  request.now = records.Now();
  if (prepare && !prepare(record, request)) return report;
  if (ran) *ran = true;
  report = RunVerify(files, request, record, progress);
  // What it learned (contents recorded, copies made again, copies gone) is kept; a record that
  // was none stays untrusted for the stamps, as its pass id is empty.
  std::string after = SerializeCopyRecord(record);
  if (after != before) records.Save(record.scope, after);
  return report;
}

// The runner's stop, or the job's own Cancel.
class CancellableProgress : public ProgressSink {
 public:
  CancellableProgress(ProgressSink& progress, const std::atomic<bool>& cancel)
      : progress_(progress), cancel_(cancel) {}
  void SetLabel(std::string_view text) override { progress_.SetLabel(text); }
  void HandlePendingEvents() override { progress_.HandlePendingEvents(); }
  bool StopRequested() override { return cancel_ || progress_.StopRequested(); }

 private:
  ProgressSink& progress_;
  const std::atomic<bool>& cancel_;
};

void WriteLog(const VerifyReport& report) {
  win::AppendLogLines(VerifyLogLines(report, FormatClockTime(LocalClockTime(report.started)),
                                     win::SystemErrorText));
}

}  // namespace

void RollingCheckJob::Run(JobProgress& progress) {
  int64_t started = std::time(nullptr);
  RegistryStore store;
  RollingState state = LoadRollingState(store);
  SlicePlan plan;
  auto prepare = [&](const CopyRecord& record, VerifyRequest& request) {
    plan = PlanSlice(RecordedCopies(record), state, started);
    request.slice = &plan.copies;
    request.sliceSeconds = kRollingSliceSeconds;
    return !plan.copies.empty();
  };
  try {
    report_ = Verify(backUpPath_, mark_, false, progress, prepare, &ran_);
  } catch (const std::exception&) {
    ran_ = true;
    report_.findings.push_back(
        {CopyVerdict::Unreadable, backUpPath_, ERROR_NOT_ENOUGH_MEMORY, true});
  }
  // A backup folder gone since the pass is the next pass's to tell; the walk waits for it.
  if (report_.backupFolderMissing) {
    ran_ = false;
    return;
  }
  // Kept before the log: a kill from here on loses nothing of the walk.
  SaveRollingState(store, AfterSlice(state, plan, report_.sliceDone, started));
  if (!ran_) return;
  report_.slice = true;
  report_.started = started;
  report_.finished = std::time(nullptr);
  WriteLog(report_);
}

void VerifyJob::Run(JobProgress& progress) {
  int64_t started = std::time(nullptr);
  CancellableProgress cancellable(progress, cancel_);
  try {
    report_ = Verify(backUpPath_, mark_, compareContents_, cancellable);
  } catch (const std::exception&) {
    // Only a system out of memory gets here: told, never taken for a clean verification.
    report_.findings.push_back(
        {CopyVerdict::Unreadable, backUpPath_, ERROR_NOT_ENOUGH_MEMORY, true});
  }
  report_.compareContents = compareContents_;
  report_.cancelled = report_.stopped && cancel_;
  report_.started = started;
  report_.finished = std::time(nullptr);
  WriteLog(report_);
}

}  // namespace tv
