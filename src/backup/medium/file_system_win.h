#pragma once
// The backup walk's file system on Win32: Unicode names, paths beyond MAX_PATH, atomic copies
// onto any medium (NTFS, FAT32, exFAT, a share), each step taken the way the medium allows.
// One file per job: copying and placing (file_system_win.cpp), listing and identity
// (listing_win.cpp), versions (version_keeping_win.cpp), the probe (medium_probe_win.cpp),
// re-stamping (restamp_win.cpp), leftovers (leftovers_win.cpp, in_place_note_win.h,
// writer_check_win.h); the calls they share are in file_calls_win.h.
#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <set>

#include "backup/file_system.h"
#include "backup/medium/copy_steps.h"
#include "backup/medium/writer_check_win.h"
#include "platform/win/handles_win.h"

namespace tv {

// One per pass: what it learns of the backup folder's medium holds for that pass.
class WinFileSystem : public BackupFileSystem {
 public:
  WinFileSystem();
  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override;
  FsResult CreateFolder(const std::string& path) override;
  // Reads the source through a handle that lets other programs write, rename and delete it
  // meanwhile, into a fresh temporary file beside target, then moves that over target; with a
  // version folder, the target it replaces is kept there first (KeepAsVersion).
  FsResult CopyFileAtomically(const std::string& source, const std::string& target,
                              const std::string& versionFolder) override;
  FsResult CopyFileKeepingContent(const std::string& source, const std::string& target,
                                  const std::string& versionFolder,
                                  const std::optional<ContentHash>& replaced,
                                  std::optional<ContentHash>& content) override;
  // Keeps the file at path as a version in versionFolder (made when missing), under the first
  // free version name for its modification time, and leaves path as it is. On the same volume
  // the version is a hard link to it, so that replacing path by a rename completes a move;
  // elsewhere, or where links are refused, a complete copy. Nothing at path: nothing to keep.
  // kept, when given, receives the version's path (empty when nothing was kept).
  FsResult KeepAsVersion(const std::string& path, const std::string& versionFolder,
                         std::string* kept = nullptr);
  FsResult CopyFileChecked(const std::string& source, const std::string& target,
                           const std::string& versionFolder, const ContentHash& expected,
                           const std::string& damagedTarget, bool& damaged) override;
  FolderIdentity Identify(const std::string& path) override;
  MediumTimes LearnTimes(const std::string& backupFolder) override;
  void UseTimes(const MediumTimes& medium) override { medium_ = medium; }
  std::optional<std::string> RemoveAbandonedTemporary(const std::string& path,
                                                      const TemporaryWriter& writer) override;
  FsResult KeepOnlyAsVersion(const std::string& path, const std::string& versionFolder) override;
  void FinishCopies() override;

 protected:
  // Called after each block of a source is read; lets tests change a source in mid-copy.
  virtual void OnBlockRead(const std::string& /*source*/) {}
  // Called as a copy reaches each step of putting itself in place; lets tests stop it there.
  enum class CopyStep { Written, VersionKept, Placed };
  virtual void OnCopyStep(CopyStep /*step*/) {}

 private:
  // A copy written in place, whose time the medium may still overwrite: a share applies a write
  // time of its own when the file's close reaches the server, after the copy was checked; until
  // then it also refuses to remove the temporary copy read.
  struct Restamp {
    std::wstring target;
    std::wstring temp;
    FILETIME modified;
    ULONGLONG placed;   // GetTickCount64
    std::wstring note;  // beside a copy written in place: removed once its time is right
    int tries = 0;      // to remove what would not go
  };
  void Restamp(bool all);

  // What a restore's copy must hold, and where it goes when it does not.
  struct Expected {
    ContentHash hash;
    std::string damagedTarget;
    bool differs = false;  // set once the bytes read hashed otherwise
  };
  // Every copy; expected, when given, is checked before anything is placed.
  FsResult Copy(const std::string& source, const std::string& target,
                const std::string& versionFolder, const std::optional<ContentHash>& replaced,
                Expected* expected, std::optional<ContentHash>& content);

  FsResult KeepAsVersion(const std::wstring& path, const std::string& versionFolder,
                         std::wstring& kept, const std::optional<ContentHash>& content);
  FsResult PutVersion(const std::wstring& path, const std::string& versionFolder,
                      std::wstring& kept);
  std::wstring TemporaryName(const std::wstring& folder);
  win::UniqueHandle CreateTemporaryFile(const std::wstring& folder, std::wstring& name);

  const uint32_t machine_;            // this installation's number in temporary names
  std::atomic<uint32_t> serial_ = 0;  // numbers this process's temporary names
  MediumWays ways_;                   // the ways the medium refused, shared by the copy threads
  MediumTimes medium_;                // learned before the first copy
  std::mutex restampMutex_;
  std::deque<struct Restamp> restamps_;  // in the order placed
  bool NoteInProgress(const std::wstring& path);
  std::mutex notesMutex_;
  std::set<std::wstring> notesInProgress_;  // notes of writes in place this pass is making
};

// Identify on its own, for callers without a file system object. Only a folder (or a link to one)
// is found.
FolderIdentity IdentifyFolder(const std::string& path);

// An entry from what the system keeps of an item (its attributes, time and size), in a listing or
// on its own.
FolderEntry EntryFrom(std::string name, uint32_t attributes, FileStamp stamp);

// One item as a listing of its folder would give it, read on its own; none when it is not there.
std::optional<FolderEntry> ProbeItem(const std::string& path);

}  // namespace tv
