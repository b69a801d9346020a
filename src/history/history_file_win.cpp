/*
 * Keeps the history as a file on disk beside the log, with a session-wide named mutex held around
 * each append and each rewrite so that the program's processes do not write into one another's
 * work. ReadAll reads the whole file without taking the lock. Append opens the file for appending,
 * ends a cut-short last line, and writes the new text in one call. Rewrite reads the current text
 * under the lock, writes the rewritten text to a ".new" file beside it, flushes that file and
 * renames it over the original. AddToHistory pairs a file at the default path with a History for
 * callers that have neither.
 */
#include "history/history_file_win.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <ctime>

#include "platform/win/handles_win.h"
#include "platform/win/log_win.h"

namespace tv::win {

namespace {

constexpr wchar_t kHistoryMutexName[] = L"Local\\Tessvale.History";
// A process that hangs while it holds the lock must not hold up a pass for long.
constexpr DWORD kLockWaitMs = 2000;

// Holds the named mutex for its own lifetime, waiting at most kLockWaitMs for it; when the wait
// times out or the mutex cannot be created it holds nothing, and Held lets a caller decide whether
// to go on without it.
class HistoryLock {
 public:
  HistoryLock() : mutex_(CreateMutexW(nullptr, FALSE, kHistoryMutexName)) {
    if (!mutex_) return;
    DWORD result = WaitForSingleObject(mutex_.get(), kLockWaitMs);
    // Ownership still passes to this thread in the abandoned case, so the destructor must release
    // it then too.
    held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;  // abandoned: a process died
  }
  ~HistoryLock() {
    if (held_) ReleaseMutex(mutex_.get());
  }
  HistoryLock(const HistoryLock&) = delete;
  HistoryLock& operator=(const HistoryLock&) = delete;
  bool Held() const { return held_; }

 private:
  UniqueHandle mutex_;
  bool held_ = false;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::optional<std::string> ReadFileText(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    DWORD error = GetLastError();
    // A missing file or folder is an empty history rather than a failure, so the first Append can
    // create the file.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::string();
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  // Files over 64 MiB are refused rather than read whole into memory, which also keeps the DWORD
  // cast below in range.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 64 * 1024 * 1024) return std::nullopt;
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!text.empty() &&
      !ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr))
    return std::nullopt;
  // ReadFile may return fewer bytes than the size measured above; only the bytes read are kept.
  text.resize(read);
  return text;
}

bool WriteAll(HANDLE file, std::string_view text) {
  DWORD written = 0;
  return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

// Whether the file's last byte ends a line (an empty file does).
bool EndsLine(HANDLE file) {
  LARGE_INTEGER size{};
  // Any failure to measure or read counts as a line end, so Append then adds no extra break.
  if (!GetFileSizeEx(file, &size) || size.QuadPart == 0) return true;
  LARGE_INTEGER at;
  at.QuadPart = size.QuadPart - 1;
  char last = 0;
  DWORD read = 0;
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
      !ReadFile(file, &last, 1, &read, nullptr) || read != 1)
    return true;
  return last == '\n';
}

}  // namespace

std::wstring HistoryFileWin::DefaultPath() {
  std::wstring log = LogFilePath();
  if (log.empty()) return {};
  return log.substr(0, log.rfind(L'\\')) + L"\\Backup history.txt";
}

HistoryFileWin::HistoryFileWin(std::wstring path) : path_(std::move(path)) {}

std::optional<std::string> HistoryFileWin::ReadAll() {
  if (path_.empty()) return std::nullopt;
  return ReadFileText(path_);
}

// One write at the end of the file; a line left without its end by a process killed while it
// wrote is ended first, so that the new record starts a line of its own.
bool HistoryFileWin::Append(std::string_view text) {
  if (path_.empty()) return false;
  std::wstring folder = path_.substr(0, path_.rfind(L'\\'));
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  // Append goes on even when the lock was not taken within the wait: the record is written rather
  // than lost.
  HistoryLock lock;
  // With FILE_APPEND_DATA each write lands at the current end of the file, wherever EndsLine left
  // the file pointer; GENERIC_READ is what lets EndsLine read the last byte.
  UniqueHandle file(CreateFileW(path_.c_str(), GENERIC_READ | FILE_APPEND_DATA, kShareAll, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  // The missing line break and the record go out together in a single WriteFile call.
  std::string line = EndsLine(file.get()) ? std::string() : std::string("\n");
  line += text;
  return WriteAll(file.get(), line);
}

bool HistoryFileWin::Rewrite(const std::function<std::string(std::string_view)>& rewrite) {
  if (path_.empty()) return false;
  HistoryLock lock;
  if (!lock.Held()) return false;  // another process may be appending: better untrimmed
  std::optional<std::string> current = ReadFileText(path_);
  if (!current) return false;
  std::string text = rewrite(*current);
  std::wstring temporary = path_ + L".new";
  {
    UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    // Flushing before the rename ensures the file swapped in holds the whole new text, not an
    // empty or partial one.
    if (!WriteAll(file.get(), text) || !FlushFileBuffers(file.get())) {
      file.reset();
      DeleteFileW(temporary.c_str());
      return false;
    }
  }
  if (MoveFileExW(temporary.c_str(), path_.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  // When the rename fails, the old file is left as it was and the temporary file is removed.
  DeleteFileW(temporary.c_str());
  return false;
}

int64_t UnixNow() { return static_cast<int64_t>(std::time(nullptr)); }

// The result of Add is dropped, so a record that cannot be written is simply not kept.
void AddToHistory(const HistoryRecord& record) {
  HistoryFileWin file;
  History(file, UnixNow).Add(record);
}

}  // namespace tv::win
