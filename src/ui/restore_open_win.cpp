// Opening a version to look at it before restoring it: a copy in a temporary folder of its own,
// read-only, opened with the program the system gives its kind of file.
#include <windows.h>
// after windows.h, which they need
#include <shellapi.h>

#include <memory>

#include "backup/medium/file_calls_win.h"
#include "backup/restore/restore_job_win.h"
#include "backup/restore/restore_run.h"
#include "backup/versions/version_upkeep.h"
#include "platform/win/error_text_win.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"
#include "ui/restore_files_win.h"
#include "ui/time_text_win.h"

namespace tv {

namespace {

struct LookCopy {
  std::wstring path;
  uint32_t error = 0;
  bool changed = false;  // the stored version is not the one the list read
  bool damaged = false;  // it does not hold what was backed up: named so
};

using file_calls::Size;
using file_calls::Ticks;

// Copies opened to look at are left while their program may still show them: a day later they
// are only clutter in the user's temporary folder, and the next look removes them.
constexpr int64_t kLookCopyKeptTicks = 24LL * 60 * 60 * 10'000'000;

void RemoveOldLookFolders(const std::wstring& root) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  WIN32_FIND_DATAW found;
  win::UniqueFind find(FindFirstFileW((root + L"\\*").c_str(), &found));
  if (!find) return;
  do {
    bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                  !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!folder || found.cFileName[0] == L'.' ||
        Ticks(now) - Ticks(found.ftLastWriteTime) < kLookCopyKeptTicks)
      continue;
    // Only the copies this window put there: one file each, made read-only.
    std::wstring look = root + L"\\" + found.cFileName;
    WIN32_FIND_DATAW copy;
    win::UniqueFind copies(FindFirstFileW((look + L"\\*").c_str(), &copy));
    if (copies) {
      do {
        if (copy.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::wstring path = look + L"\\" + copy.cFileName;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      } while (FindNextFileW(copies.get(), &copy));
    }
    RemoveDirectoryW(look.c_str());
  } while (FindNextFileW(find.get(), &found));
}

// A folder of its own under the user's temporary folder, so two looks at versions of one name
// never meet.
std::wstring NewLookFolder(uint32_t& error) {
  wchar_t temp[MAX_PATH + 1] = L"";
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) {
    error = GetLastError();
    return L"";
  }
  std::wstring root = std::wstring(temp) + L"Tessvale";
  CreateDirectoryW(root.c_str(), nullptr);
  RemoveOldLookFolders(root);
  for (unsigned n = GetTickCount() % 100000;; ++n) {
    std::wstring folder = root + L"\\" + std::to_wstring(n);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      error = GetLastError();
      return L"";
    }
  }
}

// What a file holds; none when it cannot be read.
std::optional<ContentHash> HashOfFile(const std::wstring& path) {
  win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return std::nullopt;
  std::vector<char> block(256 * 1024);
  ContentHasher hasher;
  DWORD read = 0;
  while (ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) {
    if (read == 0) return hasher.Result();
    hasher.Add(block.data(), read);
  }
  return std::nullopt;
}

// exact: false for a version the list knew by its name alone (its time to the second, no size).
// expected: what the backup recorded the version to hold, when it did.
LookCopy CopyToLook(const std::string& from, const std::string& name, const FileStamp& stamp,
                    bool exact, const std::optional<ContentHash>& expected) {
  LookCopy copy;
  std::wstring folder = NewLookFolder(copy.error);
  if (folder.empty()) return copy;
  copy.path = folder + L"\\" + win::Widen(name);
  if (!CopyFileW(win::Widen(from).c_str(), copy.path.c_str(), TRUE)) {
    copy.error = GetLastError();
    copy.changed = copy.error == ERROR_FILE_NOT_FOUND || copy.error == ERROR_PATH_NOT_FOUND;
    RemoveDirectoryW(folder.c_str());
    return copy;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(copy.path.c_str(), GetFileExInfoStandard, &data);
  uint64_t size = Size(data.nFileSizeHigh, data.nFileSizeLow);
  if (!StillAsListed({Ticks(data.ftLastWriteTime), size}, stamp, exact)) {
    // The backup changed since the list was read: this is not the version the user chose.
    DeleteFileW(copy.path.c_str());
    RemoveDirectoryW(folder.c_str());
    copy.changed = true;
    return copy;
  }
  // The look copy is read back from the local disk, not the backup: a small cost for a file
  // about to be opened anyway.
  if (expected && HashOfFile(copy.path) != expected) {
    std::wstring damaged = folder + L"\\" + win::Widen(DamagedName(name));
    if (MoveFileW(copy.path.c_str(), damaged.c_str())) copy.path = damaged;
    copy.damaged = true;
  }
  SetFileAttributesW(copy.path.c_str(), FILE_ATTRIBUTE_READONLY);
  return copy;
}

}  // namespace

// Told before it is opened: the user may still want to see what is left of it.
bool RestoreFiles::OpenDamaged(const std::wstring& path, const std::string& what) {
  std::string name = win::Narrow(path.substr(path.rfind(L'\\') + 1));
  std::optional<int> answer = Ask(what + " " + std::string(kDamagedText) +
                                      ": it does not hold what was backed up.\n\nOpen it "
                                      "anyway, as " +
                                      name + "?",
                                  MB_YESNO | MB_ICONWARNING);
  if (!answer) return false;
  if (*answer == IDYES) return true;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
  RemoveDirectoryW(path.substr(0, path.rfind(L'\\')).c_str());
  SetStatus(what + " " + std::string(kDamagedText) + ": not opened.");
  return false;
}

void RestoreFiles::OpenVersion() {
  std::optional<Item> item = SelectedItem();
  std::optional<size_t> v = SelectedVersion();
  if (!index_ || !item || item->isFolder || !v) return;
  const auto& file = index_->FileAt(item->id);
  if (*v >= file.versions.size()) return;
  const StoredVersion& version = file.versions[*v];
  std::string what = file.name + " (as of " + LocalTimeText(version.stamp.modified) + ")";
  SetStatus("Opening " + what + "...");
  reader_.Run([this, backup = index_->BackupPath(), from = index_->StoredPath(item->id, version),
               name = file.name, stamp = version.stamp, exact = version.sizeKnown, what,
               poster = tasks_.poster()] {
    RestoreContents contents = ReadRecordedContents(backup);
    auto copy =
        std::make_shared<LookCopy>(CopyToLook(from, name, stamp, exact, contents.Of(from, stamp)));
    poster.Post([this, copy, what] {
      Guarded([&] {
        if (Gone()) return;
        if (copy->changed) return Refused();
        if (copy->error) {
          SetStatus(what + " could not be copied to look at (error " + std::to_string(copy->error) +
                    ": " + win::SystemErrorText(copy->error) + ").");
          return;
        }
        if (copy->damaged && !OpenDamaged(copy->path, what)) return;
        auto opened = reinterpret_cast<INT_PTR>(
            ShellExecuteW(hwnd_, L"open", copy->path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        SetStatus(opened > 32
                      ? "Opened a read-only copy of " + what + ": " + win::Narrow(copy->path) +
                            (copy->damaged ? ", damaged in the backup" : "") +
                            ". Nothing is restored."
                      : "A read-only copy of " + what + " is at " + win::Narrow(copy->path) +
                            ", but no program opens this kind of file.");
      });
    });
  });
}

}  // namespace tv
