#include "backup/medium/file_system_win.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <vector>

#include "backup/copy_pulse.h"
#include "backup/medium/file_calls_win.h"
#include "backup/medium/in_place_note_win.h"
#include "backup/medium/medium_names.h"
#include "backup/medium/stamp_compare.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

using namespace file_calls;

namespace {

constexpr size_t kMaxBlock = 256 * 1024;
constexpr uint64_t kFatLargestFile = 0xFFFFFFFFull;  // FAT32 holds files up to 4 GB, less a byte

// The Win32 calls behind each step of putting a finished temporary copy in place.
class Placing : public CopyPlacement {
 public:
  Placing(win::UniqueHandle& copy, const std::wstring& temp, const std::wstring& target,
          const FILETIME& modified, const MediumTimes& medium, std::wstring aside,
          std::function<uint32_t()> keepReplaced, std::function<void(bool)> noteInPlace)
      : copy_(copy),
        temp_(temp),
        target_(target),
        modified_(modified),
        medium_(medium),
        aside_(std::move(aside)),
        keepReplaced_(std::move(keepReplaced)),
        noteInPlace_(std::move(noteInPlace)) {}

  uint32_t SetTimeAndAttributes() override { return SetBasicInfo(true); }
  uint32_t SetTime() override { return LastError(SetWriteTime(copy_.get(), modified_)); }
  uint32_t SetAttributes() override { return SetBasicInfo(false); }
  uint32_t KeepReplaced() override { return keepReplaced_(); }
  uint32_t RenameOpen() override;
  void Close() override { copy_.reset(); }
  uint32_t RenameOverTarget() override {
    return LastError(MoveFileExW(temp_.c_str(), target_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  }
  uint32_t MoveTargetAside() override {
    return LastError(MoveFileExW(target_.c_str(), aside_.c_str(), MOVEFILE_WRITE_THROUGH));
  }
  uint32_t RenameIntoTarget() override {
    return LastError(MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH));
  }
  void DropMovedAside() override {
    SetFileAttributesW(aside_.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only old copy too
    DeleteFileW(aside_.c_str());
  }
  void PutBackMovedAside() override { MoveFileExW(aside_.c_str(), target_.c_str(), 0); }
  uint32_t WriteInPlace() override {
    // The note goes where the aside name would have: that name is free, and beside the target.
    if (!WriteInPlaceNote(aside_, target_)) return GetLastError();
    noteInPlace_(true);
    if (!CopyFileMoving(temp_, target_, false)) {
      DWORD error = GetLastError();
      // What is under the name may be part of the new copy: it must not pass for complete. Where
      // it cannot be marked now (the share went away), the note stays for a later pass.
      // Nothing there (a name the medium cannot hold) was not written over.
      uint32_t marked = SetTimeByName(target_, FileTime(kCutShortTicks));
      if ((marked == 0 || IsMissing(marked)) && Remove(aside_) == Removal::Gone)
        noteInPlace_(false);
      return error;
    }
    // The note stays until the copy's time is seen to be right: the server sets a time of its
    // own when the close reaches it, and a copy left with that time would pass for newer than
    // later edits of its source.
    DeleteFileW(temp_.c_str());
    return 0;
  }
  uint32_t SetAttributesOfTarget() override {
    return LastError(SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_NORMAL));
  }
  bool TargetTimeIsRight() override {
    if (!medium_.keepsTimes) return true;  // nothing to set right
    auto kept = TimeByName(target_);
    return kept && TimeKept(Ticks(modified_), *kept, medium_);
  }
  uint32_t SetTimeOfTarget() override { return SetTimeByName(target_, modified_); }

 private:
  uint32_t SetBasicInfo(bool withTime) {
    FILE_BASIC_INFO info{};  // a time of 0 leaves that time as it is
    if (withTime) {
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      info.LastWriteTime.QuadPart = Ticks(modified_);
      info.LastAccessTime.QuadPart = Ticks(now);
    }
    info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return LastError(SetFileInformationByHandle(copy_.get(), FileBasicInfo, &info, sizeof info));
  }

  win::UniqueHandle& copy_;
  const std::wstring& temp_;
  const std::wstring& target_;
  FILETIME modified_;
  const MediumTimes& medium_;
  std::wstring aside_;
  std::function<uint32_t()> keepReplaced_;
  std::function<void(bool)> noteInPlace_;  // the note is there (true) or gone (false)
};

// Renames the open copy over target; the handle needs delete access.
uint32_t Placing::RenameOpen() {
  // The rename takes the system's own form of the path: "\\?\C:\x" is "\??\C:\x".
  if (!target_.starts_with(L"\\\\?\\")) return ERROR_INVALID_NAME;
  std::wstring name = L"\\??\\" + target_.substr(4);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  return LastError(SetFileInformationByHandle(copy_.get(), FileRenameInfo, info,
                                              static_cast<DWORD>(buffer.size())));
}

}  // namespace

WinFileSystem::WinFileSystem() : machine_(ThisMachineNumber()) {}

std::wstring WinFileSystem::TemporaryName(const std::wstring& folder) {
  return folder + win::Widen(TemporaryFileName(ThisWriter(machine_), ++serial_));
}

// A fresh file beside the copy; CREATE_NEW makes a clash with another file harmless. It is hidden
// while it is written where the medium allows, and opened for delete access too, so that it can
// be renamed through its own handle.
win::UniqueHandle WinFileSystem::CreateTemporaryFile(const std::wstring& folder,
                                                     std::wstring& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = TemporaryName(folder);
    auto create = [&](DWORD attributes) {
      return win::UniqueHandle(CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                           CREATE_NEW, attributes | FILE_FLAG_SEQUENTIAL_SCAN,
                                           nullptr));
    };
    bool hide = ways_.MayTry(MediumWays::kHiddenWhileWriting);
    win::UniqueHandle file = create(hide ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL);
    if (!file && hide && GetLastError() != ERROR_FILE_EXISTS) {
      file = create(FILE_ATTRIBUTE_NORMAL);
      if (file) ways_.Refuse(MediumWays::kHiddenWhileWriting);
    }
    if (file || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return {};
}

FsResult WinFileSystem::CopyFileAtomically(const std::string& source, const std::string& target,
                                           const std::string& versionFolder) {
  std::optional<ContentHash> content;
  return CopyFileKeepingContent(source, target, versionFolder, std::nullopt, content);
}

FsResult WinFileSystem::CopyFileKeepingContent(const std::string& source, const std::string& target,
                                               const std::string& versionFolder,
                                               const std::optional<ContentHash>& replaced,
                                               std::optional<ContentHash>& content) {
  return Copy(source, target, versionFolder, replaced, nullptr, content);
}

FsResult WinFileSystem::CopyFileChecked(const std::string& source, const std::string& target,
                                        const std::string& versionFolder,
                                        const ContentHash& expected,
                                        const std::string& damagedTarget, bool& damaged) {
  std::optional<ContentHash> content;
  Expected check{expected, damagedTarget};
  FsResult result = Copy(source, target, versionFolder, std::nullopt, &check, content);
  damaged = check.differs;
  return result;
}

FsResult WinFileSystem::Copy(const std::string& source, const std::string& target,
                             const std::string& versionFolder,
                             const std::optional<ContentHash>& replaced, Expected* expected,
                             std::optional<ContentHash>& content) {
  content.reset();
  // Not even the source can be opened by such a name under Windows: told for what it is.
  if (NameNoMediumHolds(NameOf(source)) || NameNoMediumHolds(NameOf(target)))
    return {FsOutcome::NameNotHeld, 0};
  std::wstring to = win::ExtendedPath(target);
  // Other programs may go on writing, renaming and deleting the source meanwhile: a copy must
  // never make a user's save fail. The stamps read before and after catch a change.
  win::UniqueHandle from;
  FileStamp before, after;
  FILETIME modified;
  {
    OnSource onSource;
    from.reset(CreateFileW(win::ExtendedPath(source).c_str(), GENERIC_READ, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from) return SourceFailure(GetLastError());
    if (!ReadStamp(from.get(), before, modified)) return SourceFailure(GetLastError());
  }
  // Told at once, not after filling the drive up to the limit.
  if (medium_.fat && before.size > kFatLargestFile) return {FsOutcome::TooLarge, 0};

  std::wstring temp;
  win::UniqueHandle copy = CreateTemporaryFile(FolderOf(to), temp);
  if (!copy) return Failure(GetLastError());
  // Each call has its own block, so copies can run on several threads at once.
  std::vector<char> block(static_cast<size_t>(std::clamp<uint64_t>(before.size, 4096, kMaxBlock)));
  FsResult result;
  uint64_t total = 0;
  // What the copy holds is learned in the same read: a copy is never read twice for it.
  ContentHasher hasher;
  for (;;) {
    DWORD read = 0, written = 0;
    BOOL readOk;
    {
      OnSource onSource;
      readOk = ReadFile(from.get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr);
    }
    if (!readOk) {
      result = SourceFailure(GetLastError());
      break;
    }
    if (read == 0) break;
    OnBlockRead(source);
    hasher.Add(block.data(), read);
    bool wrote = WriteFile(copy.get(), block.data(), read, &written, nullptr);
    if (!wrote || written != read) {
      // Refused at the 4 GB mark: a medium whose name did not give it away (Wine calls FAT NTFS).
      if (total + read > kFatLargestFile && total <= kFatLargestFile)
        result = {FsOutcome::TooLarge, wrote ? 0 : static_cast<uint32_t>(GetLastError())};
      else  // a short write that reports no error: the disk has no more room
        result = Failure(wrote ? ERROR_DISK_FULL : GetLastError());
      break;
    }
    total += read;
    if (!CopyMoved()) {  // the pass was given up: nothing more is written
      result = Failure(ERROR_SEM_TIMEOUT);
      break;
    }
  }
  FILETIME modifiedAfter;
  if (result.ok()) {
    OnSource onSource;
    if (!ReadStamp(from.get(), after, modifiedAfter)) result = SourceFailure(GetLastError());
  }
  if (result.ok() && !(before == after)) result = {FsOutcome::SourceChanged, 0};
  // Not what the backup recorded: it never takes target's place, at most the damaged name's.
  std::string_view keepIn = versionFolder;
  if (result.ok() && expected && !(hasher.Result() == expected->hash)) {
    expected->differs = true;
    if (expected->damagedTarget.empty())
      result = {FsOutcome::Damaged, 0};
    else
      to = win::ExtendedPath(expected->damagedTarget);
    keepIn = {};
  }
  // Only a complete copy of one version replaces the previous one, with the time of the version
  // it holds, read before its content; anything else leaves nothing. The copy it replaces is
  // kept as a version before it is replaced: whenever this stops, the old copy or the new one is
  // under the file's name.
  std::wstring kept;
  bool inPlace = false;  // the target was written over: what is there may be part of this copy
  if (result.ok()) {
    const std::wstring placingNote = TemporaryName(FolderOf(to));
    Placing placing(
        copy, temp, to, modified, medium_, placingNote,
        [&]() -> uint32_t {
          OnCopyStep(CopyStep::Written);
          if (keepIn.empty()) return 0;
          result = KeepAsVersion(to, std::string(keepIn), kept, replaced);
          if (!result.ok()) return result.error ? result.error : ERROR_ACCESS_DENIED;
          OnCopyStep(CopyStep::VersionKept);
          return 0;
        },
        [&](bool noted) {
          inPlace = true;
          std::lock_guard lock(notesMutex_);
          if (noted)
            notesInProgress_.insert(placingNote);
          else
            notesInProgress_.erase(placingNote);
        });
    uint32_t error = PlaceCopy(placing, ways_).error;
    if (error && result.ok())
      // The error of whichever way was tried last would only mislead.
      result = NameRefused(to) ? FsResult{FsOutcome::NameNotHeld, 0} : Failure(error);
    if (result.outcome == FsOutcome::SourceInUse) result.outcome = FsOutcome::Failed;
    if (result.ok() && !ways_.MayTry(MediumWays::kRenameFiles)) {
      std::lock_guard lock(restampMutex_);
      restamps_.push_back({to, temp, modified, GetTickCount64(), inPlace ? placingNote : L"", 0});
    }
    Restamp(false);
  }
  if (!result.ok()) {
    copy.reset();
    if (Remove(temp) == Removal::StillThere) {  // tried again while the pass goes on
      std::lock_guard lock(restampMutex_);
      restamps_.push_back({L"", temp, FILETIME{}, GetTickCount64(), L"", 0});
    }
    // The previous copy is still in place, so a version of it would be a second one; unless
    // it was being written over, when the version is all that is left of it.
    if (!kept.empty() && !inPlace && !DeleteFileW(kept.c_str()))
      result.versionKept = GetFileAttributesW(kept.c_str()) != INVALID_FILE_ATTRIBUTES;
    else
      result.versionKept = !kept.empty() && inPlace;
    return result;
  }
  OnCopyStep(CopyStep::Placed);
  result.versionKept = !kept.empty();
  content = hasher.Result();
  return result;
}

}  // namespace tv
