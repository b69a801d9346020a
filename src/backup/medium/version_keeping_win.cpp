// Keeping the copy a new one replaces as a version: a second name on the same volume, a copy
// elsewhere.
#include <windows.h>

#include "backup/medium/file_calls_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/versions/version_shelf_win.h"
#include "backup/versions/versions.h"
#include "platform/win/text_win.h"

namespace tv {

using namespace file_calls;

namespace {

// Gives the file at `from` a version name in folder: the first free one for its stamp. place
// makes the new name (a link, or a rename of a copy) and fails with a "name taken" error when it
// is.
template <typename Place>
FsResult PlaceVersion(const std::wstring& folder, std::string_view name, int64_t stamp,
                      std::wstring& placed, Place place) {
  for (unsigned counter = 1; counter < 10'000; ++counter) {
    placed = folder + L"\\" + win::Widen(VersionFileName(name, stamp, counter));
    if (place(placed)) return {};
    if (!NameTaken(GetLastError())) return Failure(GetLastError());
  }
  return Failure(ERROR_FILE_EXISTS);
}

}  // namespace

FsResult WinFileSystem::KeepOnlyAsVersion(const std::string& path,
                                          const std::string& versionFolder) {
  std::wstring wide = win::ExtendedPath(path);
  std::wstring kept;
  if (FsResult put = PutVersion(wide, versionFolder, kept); !put.ok() || kept.empty()) return put;
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only copy too
  if (DeleteFileW(wide.c_str()) || IsMissing(GetLastError())) return {};
  return Failure(GetLastError());
}

FsResult WinFileSystem::PutVersion(const std::wstring& path, const std::string& versionFolder,
                                   std::wstring& kept) {
  kept.clear();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
    return IsMissing(GetLastError()) ? FsResult{} : Failure(GetLastError());
  std::wstring folder = win::ExtendedPath(versionFolder);
  if (FsResult made = MakeFolders(folder); !made.ok()) return made;
  std::string name = win::Narrow(std::wstring_view(path).substr(path.rfind(L'\\') + 1));
  int64_t stamp = Ticks(data.ftLastWriteTime);
  // On one volume the version is a second name for the same file: nothing is copied, and the
  // rename that puts the new copy in place drops the first name, so the old copy has moved.
  FsResult linked = PlaceVersion(folder, name, stamp, kept, [&](const std::wstring& to) {
    return CreateHardLinkW(to.c_str(), path.c_str(), nullptr) != 0;
  });
  if (linked.ok()) return linked;
  // Elsewhere (another volume, or a file system without links) it is copied: completely, under a
  // temporary name, before it takes its version name.
  // Where no file can be renamed (a share under Wine), straight to its version name.
  if (!ways_.MayTry(MediumWays::kRenameFiles))
    return PlaceVersion(folder, name, stamp, kept, [&](const std::wstring& to) {
      return CopyFileMoving(path, to, true) != 0;
    });
  std::wstring temp = TemporaryName(folder + L"\\");
  if (!CopyFileMoving(path, temp, true)) {
    FsResult failed = SourceFailure(GetLastError());
    DeleteFileW(temp.c_str());
    return failed;
  }
  FsResult placed = PlaceVersion(folder, name, stamp, kept, [&](const std::wstring& to) {
    if (MoveFileExW(temp.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    if (NameTaken(GetLastError())) return false;
    // A medium that renames no file: the complete copy is copied once more.
    return CopyFileMoving(temp, to, true) != 0;
  });
  DeleteFileW(temp.c_str());  // nothing there once it has moved
  return placed;
}

FsResult WinFileSystem::KeepAsVersion(const std::wstring& path, const std::string& versionFolder,
                                      std::wstring& kept,
                                      const std::optional<ContentHash>& content) {
  FsResult result = PutVersion(path, versionFolder, kept);
  // When it was replaced, where a copy of the backup drive keeps it: its name holds only its
  // own time. A record that cannot be written costs only that: the version stays.
  if (result.ok() && !kept.empty()) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    AppendVersionRecord(kept, Ticks(now), content);
  }
  return result;
}

FsResult WinFileSystem::KeepAsVersion(const std::string& path, const std::string& versionFolder,
                                      std::string* kept) {
  std::wstring placed;
  FsResult result = KeepAsVersion(win::ExtendedPath(path), versionFolder, placed, std::nullopt);
  if (kept) *kept = placed.empty() ? std::string() : WithoutExtendedPrefix(placed);
  return result;
}

}  // namespace tv
