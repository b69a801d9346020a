/*
 * Checks a backup path against the disk by running it as a FindFirstFileExW search. The first
 * entry that is neither hidden nor system passes; a search that ends without one fails. A search
 * error that only means "nothing there" goes to Missing, which tells whether the folder above
 * exists. Other errors are reported with the system's text. Also makes a single folder and reads
 * the user's decimal separator.
 */
#include "ui/path_check_win.h"

#include <windows.h>

#include "common/text.h"
#include "platform/win/error_text_win.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv::ui {

namespace {

// Errors that only say the pattern names nothing that exists.
bool FoundNothing(DWORD error) {
  // Access denied or a drive not ready are not listed, so they become kFailure rather than kFails.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return true;
    default:
      return false;
  }
}

Failure SystemFailure(DWORD error) {
  std::string text = win::SystemErrorText(error);
  // This keeps a failure's text from being blank.
  if (text.empty()) text = "System error";
  return {static_cast<int>(error), text};
}

bool Counts(const WIN32_FIND_DATAW& entry) {
  std::wstring_view name = entry.cFileName;
  // Searching "D:\x\*" in an empty folder finds only these two, so an existing empty folder
  // passes.
  if (name == L"." || name == L"..") return true;
  return (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

// Nothing at all at the path (a pattern is never a folder to make): refused as missing, with
// whether the folder it would be in exists.
std::optional<PathCheckResult> Missing(std::wstring path) {
  // A wildcard pattern is never reported missing; the caller falls back to kFails.
  if (path.find_first_of(L"*?") != std::wstring::npos) return std::nullopt;
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  // Something is there (for example, only a hidden entry), so it is not missing.
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return std::nullopt;
  size_t slash = path.find_last_of(L"\\/");
  bool parentExists = false;
  // For "D:\Backup\New", the parent "D:\Backup\" must be an existing folder for parentExists.
  if (slash != std::wstring::npos && slash + 1 < path.size()) {
    std::wstring parent = path.substr(0, slash + 1);
    DWORD attributes = GetFileAttributesW(parent.c_str());
    parentExists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  return PathCheckResult{PathCheckResult::kMissing, {}, parentExists};
}

}  // namespace

std::optional<Failure> CreateBackUpFolder(std::string_view path) {
  if (CreateDirectoryW(win::Widen(path).c_str(), nullptr)) return std::nullopt;
  return SystemFailure(GetLastError());
}

PathCheckResult CheckBackUpPath(std::string_view path) {
  std::wstring pattern = win::Widen(path);
  // A path ending in a separator stands for the folder's contents.
  if (!pattern.empty() && (pattern.back() == L'\\' || pattern.back() == L'/')) pattern += L'*';
  WIN32_FIND_DATAW entry;
  win::UniqueFind search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                          FindExSearchNameMatch, nullptr, 0));
  if (!search) {
    DWORD error = GetLastError();
    if (FoundNothing(error)) {
      if (auto missing = Missing(win::Widen(path))) return *missing;
      return {PathCheckResult::kFails, {}};
    }
    return {PathCheckResult::kFailure, SystemFailure(error)};
  }
  do {
    if (Counts(entry)) return {PathCheckResult::kPasses, {}};
  } while (FindNextFileW(search.get(), &entry));
  return {PathCheckResult::kFails, {}};
}

std::string UserDecimalSeparator() {
  wchar_t separator[8] = {};
  // The count includes the terminating NUL, so 1 or less means an empty or failed answer.
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return ".";
  return win::Narrow(separator);
}

}  // namespace tv::ui
