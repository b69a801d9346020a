/*
 * Gives a versions shelf its Windows file calls: listing and clearing abandoned temporaries go to
 * files_, while removing a version, a drive's space, reading and writing a small text file are
 * done here with wide-character calls on win::ExtendedPath's form of each path. SystemTicks gives
 * the system time as FILETIME ticks.
 */
#include "backup/version_shelf_win.h"

#include <windows.h>

#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

uint32_t WinVersionShelf::List(const std::string& folder, std::vector<FolderEntry>& entries) {
  return files_.List(folder, entries);
}

// DeleteFileW fails on a read-only file; only then is the flag cleared and the delete tried again,
// and false comes back if the attributes cannot be read, the file is not read-only, or either call
// fails.
bool WinVersionShelf::Remove(const std::string& path) {
  std::wstring wide = win::ExtendedPath(path);
  if (DeleteFileW(wide.c_str())) return true;
  // A version kept from a read-only file is still the program's to remove.
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) &&
         DeleteFileW(wide.c_str());
}

bool WinVersionShelf::Space(const std::string& folder, uint64_t& freeBytes, uint64_t& driveSize) {
  ULARGE_INTEGER available, total;
  // available is what the calling user may use, which disk quotas can make less than the drive's
  // free total.
  if (!GetDiskFreeSpaceExW(win::ExtendedPath(folder).c_str(), &available, &total, nullptr))
    return false;
  freeBytes = available.QuadPart;
  driveSize = total.QuadPart;
  return true;
}

std::optional<std::string> WinVersionShelf::ReadText(const std::string& path) {
  win::UniqueFile file(CreateFileW(win::ExtendedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  std::string text(4096, '\0');  // the record is a line or two
  DWORD read = 0;
  // A single ReadFile of up to 4096 bytes; text is cut down to what it returned.
  if (!ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr))
    return std::nullopt;
  text.resize(read);
  return text;
}

bool WinVersionShelf::WriteText(const std::string& path, const std::string& text) {
  // The text goes to a ".new" file that MoveFileExW then puts over the target, so a write cut
  // short leaves the target as it was.
  std::wstring target = win::ExtendedPath(path), temp = target + L".new";
  {
    win::UniqueFile file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file ||
        !WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
      // The handle is closed first because the file was opened with no sharing, which would keep
      // the delete from going through.
      file.reset();
      DeleteFileW(temp.c_str());
      return false;
    }
  }
  // The inner scope has closed the handle, so the move can rename the file.
  return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void WinVersionShelf::RemoveAbandonedTemporary(const std::string& path,
                                               const TemporaryWriter& writer) {
  files_.RemoveAbandonedTemporary(path, writer);
}

int64_t SystemTicks() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // Joins FILETIME's halves into 100 ns ticks since 1601, UTC.
  return static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) |
                              now.dwLowDateTime);
}

}  // namespace tv
