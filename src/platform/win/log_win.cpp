#include "platform/win/log_win.h"

#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <shlobj.h>


#include "platform/win/handles_win.h"
#include "platform/win/local_time_win.h"
#include "platform/win/text_win.h"

namespace tv::win {

namespace {

constexpr wchar_t kLogMutexName[] = L"Local\\Tessvale.Log";
// A process that hangs while it holds the lock must not hold up a pass for long.
constexpr DWORD kLockWaitMs = 2000;
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Serialises rotation and appends among the program's processes in this session, so that two
// of them never rotate the same log twice (which would lose the previous file).
class LogLock {
 public:
  LogLock() : mutex_(CreateMutexW(nullptr, FALSE, kLogMutexName)) {
    if (!mutex_) return;
    DWORD result = WaitForSingleObject(mutex_.get(), kLockWaitMs);
    held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;  // abandoned: a process died
  }
  ~LogLock() {
    if (held_) ReleaseMutex(mutex_.get());
  }
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;
  bool Held() const { return held_; }

 private:
  UniqueHandle mutex_;
  bool held_ = false;
};

// Append-only access writes every block at the end of the file, whoever else appends; delete
// sharing lets another process rotate the log while this one has it open.
UniqueHandle OpenForAppend(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

long long SizeOf(const UniqueHandle& file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(file.get(), &size) ? size.QuadPart : 0;
}

std::string Stamped(std::span<const std::string> lines) {
  std::string stamp = FormatClockTime(LocalClockTimeNow()) + " ";
  std::string text;
  for (const auto& line : lines) {
    text += stamp;
    for (char c : line) text += (c == '\r' || c == '\n') ? ' ' : c;  // one event, one line
    text += "\r\n";
  }
  return text;
}

}  // namespace

std::wstring LogFilePath() {
  wchar_t folder[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return {};
  return std::wstring(folder) + L"\\Marrowick\\Tessvale\\Tessvale.log";
}

void AppendLogLine(std::string_view utf8Line) {
  std::string line(utf8Line);
  AppendLogLines(std::span<const std::string>(&line, 1));
}

void AppendLogLines(std::span<const std::string> utf8Lines) {
  if (utf8Lines.empty()) return;
  std::wstring path = LogFilePath();
  if (path.empty()) return;
  std::wstring folder = path.substr(0, path.rfind(L'\\'));
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  std::string text = Stamped(utf8Lines);

  LogLock lock;
  UniqueHandle file = OpenForAppend(path);
  if (!file) return;
  long long size = SizeOf(file);
  // Without the lock another process may be rotating: better a log past its size than a
  // previous log lost.
  if (lock.Held() && size > 0 && size + static_cast<long long>(text.size()) > kLogRotateBytes) {
    file.reset();
    MoveFileExW(path.c_str(), (path + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
    file = OpenForAppend(path);
    if (!file) return;
    size = SizeOf(file);
  }
  // The mark tells editors that the file is UTF-8, not the ANSI code page.
  if (size == 0) text.insert(0, kUtf8Bom);
  DWORD written = 0;
  WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool OpenLog() {
  std::wstring path = LogFilePath();
  if (path.empty()) return false;
  // A log not written yet opens empty rather than not at all.
  UniqueHandle(OpenForAppend(path));
  wchar_t program[MAX_PATH] = L"";
  auto found = reinterpret_cast<INT_PTR>(FindExecutableW(path.c_str(), nullptr, program));
  if (found > 32 && program[0]) {
    auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened > 32) return true;
  }
  std::wstring quoted = L"\"" + path + L"\"";
  return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", L"notepad.exe", quoted.c_str(),
                                                 nullptr, SW_SHOWNORMAL)) > 32;
}

}  // namespace tv::win
