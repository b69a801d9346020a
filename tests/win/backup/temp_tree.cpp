/*
 * Gives each test a throwaway folder under the temp folder, named by process id and a running
 * serial and removed depth-first when the TempTree goes, plus file helpers that mostly pass paths
 * through win::ExtendedPath. They write and read whole files, list folder names, set attributes,
 * and get or set last-write times in 100 ns ticks or whole seconds, with missing files reported as
 * "<missing>", -1 or an empty list rather than errors. Two helpers reach Wine's Linux side:
 * UnixPath asks Wine for a file's Linux name, and RunShell runs a shell command and waits for a
 * marker file it leaves.
 */
#include "temp_tree.h"

#include <cwchar>

#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv::testing {

namespace {

// Depth-first: each child's attributes are reset to normal so read-only entries can be deleted,
// then files are deleted and folders emptied before the folder itself is removed.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  win::UniqueFind find(FindFirstFileW((path + L"\\*").c_str(), &data));
  if (find) {
    do {
      if (!wcscmp(data.cFileName, L".") || !wcscmp(data.cFileName, L"..")) continue;
      std::wstring child = path + L"\\" + data.cFileName;
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A link goes, not what it leads to (which may be this very tree).
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link to a folder goes with RemoveDirectoryW; if that fails, the entry is treated as a
        // file link.
        if (!RemoveDirectoryW(child.c_str())) DeleteFileW(child.c_str());
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileW(child.c_str());
    } while (FindNextFileW(find.get(), &data));
  }
  // The search is closed first so no handle into the folder stays open while it is removed.
  find.reset();
  RemoveDirectoryW(path.c_str());
}

FILETIME ToFileTime(int64_t ticks) {
  ULARGE_INTEGER value;
  value.QuadPart = static_cast<ULONGLONG>(ticks);
  // Splits the 64-bit tick count into the low and high halves of a FILETIME.
  return {value.LowPart, value.HighPart};
}

}  // namespace

TempTree::TempTree() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static int serial = 0;
  wchar_t name[64];
  // The process id plus the serial keep names distinct, e.g. tvbackup-4242-1 then tvbackup-4242-2
  // within one process.
  swprintf(name, 64, L"tvbackup-%lu-%d", GetCurrentProcessId(), ++serial);
  // GetTempPathW's result ends in a backslash, so the name is appended directly.
  root_ = win::Narrow(temp) + win::Narrow(name);
  MakeFolders(root_);
}

TempTree::~TempTree() { RemoveTree(win::ExtendedPath(root_)); }

void MakeFolders(const std::string& path) {
  std::wstring wide = win::ExtendedPath(path);
  // Each prefix ending before a backslash is created in turn, parent before child;
  // CreateDirectoryW failing on an existing folder is ignored, so existing parents do no harm.
  for (size_t slash = wide.find(L'\\', 7); slash != std::wstring::npos;
       slash = wide.find(L'\\', slash + 1))
    CreateDirectoryW(wide.substr(0, slash).c_str(), nullptr);
  CreateDirectoryW(wide.c_str(), nullptr);
}

void WriteText(const std::string& path, const std::string& text) {
  // CREATE_ALWAYS empties an existing file before the text is written.
  win::UniqueHandle file(CreateFileW(win::ExtendedPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string ReadText(const std::string& path) {
  win::UniqueHandle file(CreateFileW(win::ExtendedPath(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                     nullptr));
  if (!file) return "<missing>";
  std::string text;
  char block[65536];
  DWORD read = 0;
  // The loop stops at end of file, when ReadFile succeeds with zero bytes, or on a read error.
  while (ReadFile(file.get(), block, sizeof block, &read, nullptr) && read > 0)
    text.append(block, read);
  return text;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(win::ExtendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int64_t ModifiedSeconds(const std::string& path) {
  int64_t ticks = ModifiedTicks(path);
  // There are 10,000,000 ticks of 100 ns per second, and the division truncates: 25,000,000 ticks
  // gives 2 s. A missing file's -1 is passed through.
  return ticks < 0 ? -1 : ticks / 10'000'000;
}

void SetModifiedSeconds(const std::string& path, int64_t seconds) {
  // Any sub-second part of the file's time is replaced by zero.
  SetModifiedTicks(path, seconds * 10'000'000);
}

int64_t ModifiedTicks(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(win::ExtendedPath(path).c_str(), GetFileExInfoStandard, &data))
    return -1;
  ULARGE_INTEGER ticks;
  ticks.LowPart = data.ftLastWriteTime.dwLowDateTime;
  ticks.HighPart = data.ftLastWriteTime.dwHighDateTime;
  return static_cast<int64_t>(ticks.QuadPart);
}

void SetModifiedTicks(const std::string& path, int64_t ticks) {
  // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder as well, and FILE_WRITE_ATTRIBUTES
  // is the access SetFileTime needs.
  win::UniqueHandle file(CreateFileW(win::ExtendedPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  FILETIME time = ToFileTime(ticks);
  // Null creation and access times leave those unchanged; only the write time is set.
  SetFileTime(file.get(), nullptr, nullptr, &time);
}

void AddAttributes(const std::string& path, DWORD attributes) {
  std::wstring wide = win::ExtendedPath(path);
  SetFileAttributesW(wide.c_str(), GetFileAttributesW(wide.c_str()) | attributes);
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  win::UniqueFind find(FindFirstFileW((win::ExtendedPath(folder) + L"\\*").c_str(), &data));
  // A missing folder gives the same empty list as an empty one.
  if (!find) return names;
  do {
    if (wcscmp(data.cFileName, L".") && wcscmp(data.cFileName, L".."))
      names.push_back(win::Narrow(data.cFileName));
  } while (FindNextFileW(find.get(), &data));
  return names;
}

}  // namespace tv::testing

namespace tv::testing {

std::string UnixPath(const std::string& path) {
  using Converter = char*(CDECL*)(LPCWSTR);
  // Through void*: GetProcAddress's type is a placeholder for whatever the export really is.
  auto convert = reinterpret_cast<Converter>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  // Without Wine the export is absent and an empty string is returned.
  if (!convert) return {};
  char* unix = convert(win::Widen(path).c_str());
  if (!unix) return {};
  std::string out = unix;
  // Wine's result is on the process heap, so it is freed once copied.
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

// Wine starts a Linux program without a handle to wait on, so the command itself leaves a mark
// when it ends, and that mark is awaited.
bool RunShell(const std::string& command) {
  static int serial = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::string mark = win::Narrow(temp) + "tvshell-" + std::to_string(GetCurrentProcessId()) + "-" +
                     std::to_string(++serial);
  std::string unixMark = UnixPath(mark);
  if (unixMark.empty()) return false;
  // On success the shell touches the mark with ".ok" and on failure with ".failed"; the Linux path
  // is single-quoted for touch.
  std::wstring line = L"/bin/sh -c \"(" + win::Widen(command) + L") && touch '" +
                      win::Widen(unixMark) + L".ok' || touch '" + win::Widen(unixMark) +
                      L".failed'\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  // Polls up to 1000 times at 10 ms, about 10 s, before giving up; the mark found is deleted.
  for (int wait = 0; wait < 1000; ++wait) {
    if (Exists(mark + ".ok") || Exists(mark + ".failed")) {
      bool ok = Exists(mark + ".ok");
      DeleteFileW(win::Widen(mark + (ok ? ".ok" : ".failed")).c_str());
      return ok;
    }
    Sleep(10);
  }
  return false;
}

}  // namespace tv::testing
