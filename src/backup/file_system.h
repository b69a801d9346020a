#pragma once
// What the pass, the versions and restores see of files: the types of a listing and the file
// system they reach the backup through. The Win32 one is medium/file_system_win.h; tests use fakes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backup/medium/medium_times.h"
#include "backup/verify/content_hash.h"
#include "paths/paths.h"

namespace tv {

// What a folder is, whatever path led to it.
struct FolderIdentity {
  bool found = false;
  uint32_t error = 0;  // why it was not found
  uint64_t volume = 0;
  uint64_t index = 0;
  std::string finalPath;  // as the system names it: links, short names, "." and ".." resolved
  bool isFolder = false;  // found as a folder, not a file
  bool SameAs(const FolderIdentity& other) const {
    return found && other.found && volume == other.volume && index == other.index;
  }
};

// What tells one version of a file from another without reading it.
struct FileStamp {
  int64_t modified = 0;  // last write, in ticks
  uint64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};

struct FolderEntry {
  std::string name;
  bool isFolder = false;
  bool hidden = false;
  bool system = false;
  bool isLink = false;  // a symbolic link or junction
  bool readOnly = false;
  FileStamp stamp;
};

enum class FsOutcome {
  Done,
  SourceInUse,    // another program holds the source locked
  SourceChanged,  // the source changed while it was read; nothing was written
  IsLink,         // the folder exists as a link or junction and was not used
  TooLarge,       // larger than the backup medium holds (FAT32: 4 GB)
  NameNotHeld,    // a name the backup medium cannot hold (a trailing dot, a ':')
  Damaged,        // what was read does not hash as the backup recorded it: target left as it was
  Failed,
};

struct FsResult {
  FsOutcome outcome = FsOutcome::Done;
  uint32_t error = 0;  // the system's error code
  // The copy the target held was kept as a version, and stays kept: after a copy that failed
  // too, where the version could not be taken back (the file is locked) or is all that is left.
  bool versionKept = false;
  bool ok() const { return outcome == FsOutcome::Done; }
};

class BackupFileSystem {
 public:
  virtual ~BackupFileSystem() = default;
  // Every entry of a folder but "." and "..", hidden ones included, in the file system's order.
  // Returns 0, or the error that kept the folder (or the rest of it) from being listed.
  virtual uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) = 0;
  // Creates one folder, or finds it there. A link or junction in its place is not used (IsLink);
  // a name the medium cannot hold is told so (NameNotHeld).
  virtual FsResult CreateFolder(const std::string& path) = 0;
  // Replaces target with a complete copy of one version of source that keeps that version's
  // modification time; a source that changes meanwhile gives SourceChanged. Whatever the outcome,
  // target is either the new copy or left as it was, and nothing else is left behind. Safe to call
  // from several threads at once for different targets. With a version folder, the copy it
  // replaces is kept there as a version first (versions.h); a failure to keep it leaves target
  // as it was.
  virtual FsResult CopyFileAtomically(const std::string& source, const std::string& target,
                                      const std::string& versionFolder) = 0;
  // The same, and content receives what the new copy holds, hashed from the bytes as they were
  // read (none where the file system does not hash). Where what the copy being replaced holds is
  // known, the versions record keeps it for its version.
  virtual FsResult CopyFileKeepingContent(const std::string& source, const std::string& target,
                                          const std::string& versionFolder,
                                          const std::optional<ContentHash>& replaced,
                                          std::optional<ContentHash>& content) {
    (void)replaced;
    content.reset();
    return CopyFileAtomically(source, target, versionFolder);
  }
  // A restore's copy: the same, with the bytes read checked against what the backup recorded of
  // the version (expected), in the same read. Where they hash otherwise, target is left as it was
  // and the copy is discarded (Damaged), or, with a damagedTarget (beside target, where nothing
  // is replaced), put there instead: Done or the failure to put it there, damaged set either way.
  virtual FsResult CopyFileChecked(const std::string& source, const std::string& target,
                                   const std::string& versionFolder, const ContentHash& expected,
                                   const std::string& damagedTarget, bool& damaged) = 0;
  virtual FolderIdentity Identify(const std::string& path) = 0;
  // What the medium holding the backup folder keeps of modification times, learned by trying.
  virtual MediumTimes LearnTimes(const std::string& backupFolder) = 0;
  // What it keeps, as learned before (kept with the copy record): copies follow it as they would
  // what LearnTimes learned.
  virtual void UseTimes(const MediumTimes& medium) = 0;
  // Called once the pass's copies are done: what the medium settles only later is seen to.
  virtual void FinishCopies() {}
  // Removes a temporary copy left by an earlier copy when it cannot be another live pass's
  // (TemporaryIsAbandoned). Where that leftover tells of a copy written over its target in place
  // and cut short, the target is marked as older than any source and its name (in the same
  // folder) returned: it must be copied again, and is no version worth keeping.
  virtual std::optional<std::string> RemoveAbandonedTemporary(const std::string& path,
                                                              const TemporaryWriter& writer) = 0;
  // Moves the file at path into versionFolder as a version (made when missing), so that it is
  // no longer taken for the current copy: a copy cut short whose source is gone.
  virtual FsResult KeepOnlyAsVersion(const std::string& path, const std::string& versionFolder) = 0;
};

}  // namespace tv
