#pragma once
// The backup walk's file system on Win32: Unicode names, paths beyond MAX_PATH, atomic copies.
#include <atomic>
#include <optional>

#include "backup/backup_walk.h"

namespace tv {

class WinFileSystem : public BackupFileSystem {
 public:
  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override;
  FsResult CreateFolder(const std::string& path) override;
  // Reads the source through a handle that lets other programs write, rename and delete it
  // meanwhile, into a fresh temporary file beside target, then moves that over target; with a
  // version folder, the target it replaces is kept there first (KeepAsVersion).
  FsResult CopyFileAtomically(const std::string& source, const std::string& target,
                              const std::string& versionFolder) override;
  // Keeps the file at path as a version in versionFolder (made when missing), under the first
  // free version name for its modification time, and leaves path as it is. On the same volume
  // the version is a hard link to it, so that replacing path by a rename completes a move;
  // elsewhere, or where links are refused, a complete copy. Nothing at path: nothing to keep.
  // kept, when given, receives the version's path (empty when nothing was kept).
  FsResult KeepAsVersion(const std::string& path, const std::string& versionFolder,
                         std::string* kept = nullptr);
  FolderIdentity Identify(const std::string& path) override;
  int64_t TimeResolution(const std::string& folder) override;
  void RemoveAbandonedTemporary(const std::string& path, uint32_t writerProcessId) override;

 protected:
  // Called after each block of a source is read; lets tests change a source in mid-copy.
  virtual void OnBlockRead(const std::string& /*source*/) {}
  // Called as a copy reaches each step of putting itself in place; lets tests stop it there.
  enum class CopyStep { Written, VersionKept, Placed };
  virtual void OnCopyStep(CopyStep /*step*/) {}

 private:
  FsResult KeepAsVersion(const std::wstring& path, const std::string& versionFolder,
                         std::wstring& kept);

  std::atomic<uint32_t> serial_ = 0;  // numbers this process's temporary copies
};

// Identify on its own, for callers without a file system object. Only a folder (or a link to one)
// is found.
FolderIdentity IdentifyFolder(const std::string& path);

// One item as a listing of its folder would give it, read on its own; none when it is not there.
std::optional<FolderEntry> ProbeItem(const std::string& path);

}  // namespace tv
