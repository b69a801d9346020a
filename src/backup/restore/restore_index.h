#pragma once
// What the backup holds, under the paths its files came from ("C:\Docs\report.docx", not
// "<backup>\C\Docs\report.docx"): the index the Restore window shows and searches. It knows for
// every file its current backup copy and each version kept of it. It is built from listings of the
// backup folder and of its versions tree, or, at once and without a listing, from the records the
// passes keep (the copy record and the versions records), which a listing then confirms.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backup/file_system.h"

namespace tv {

using IndexId = uint32_t;

class CopyRecordStore;

// One version of a file held by the backup.
struct StoredVersion {
  FileStamp stamp;
  // The version file's name in the versions tree; empty for the current backup copy.
  std::string storedName;
  // When the pass kept it, in ticks: for a kept version the moment it stopped being the backup
  // copy (as its versions record tells, else as the names allow), for a current copy when the
  // pass made it (as the copy record tells); 0 where that is not known.
  int64_t backedUp = 0;
  // False for a version known from its versions record alone, which holds no sizes (its
  // stamp.size is then 0 and its stamp.modified the whole second its name holds); the listing
  // that confirms the index has them.
  bool sizeKnown = true;
  bool IsCurrent() const { return storedName.empty(); }
  bool operator==(const StoredVersion&) const = default;
};

// Whether the file is still where it was backed up from; known once its source folder was looked
// at.
enum class SourceState : uint8_t { Unknown, Present, Deleted };

class RestoreIndex {
 public:
  struct Folder {
    std::string name;    // as shown: "C:", "\\srv", "share", "Docs"
    std::string stored;  // its folder's name in the backup: "C", "srv", "share", "Docs"
    IndexId parent = 0;
    std::vector<IndexId> folders, files;  // sorted by name once the index is finished
  };
  struct File {
    std::string name;
    IndexId folder = 0;
    // The current backup copy first, when there is one, then the kept versions, newest first.
    std::vector<StoredVersion> versions;
    SourceState source = SourceState::Unknown;
  };
  // A place in the index: a folder, and a file in it when one was named.
  struct Place {
    IndexId folder = 0;
    std::optional<IndexId> file;
  };
  static constexpr IndexId kRoot = 0;

  explicit RestoreIndex(std::string backupPath = "");

  const std::string& BackupPath() const { return backupPath_; }
  const Folder& FolderAt(IndexId id) const { return folders_[id]; }
  const File& FileAt(IndexId id) const { return files_[id]; }
  size_t FolderCount() const { return folders_.size(); }
  size_t FileCount() const { return files_.size(); }
  // Versions kept besides the current copies.
  size_t KeptVersionCount() const { return keptVersions_; }

  // "C:\Docs", "\\srv\share\x"; "" for the root.
  std::string OriginalPath(IndexId folder) const;
  std::string OriginalFilePath(IndexId file) const;
  // Where a folder's current copies lie, and where its kept versions lie.
  std::string StoredFolderPath(IndexId folder) const;
  std::string VersionsFolderPath(IndexId folder) const;
  // A folder's path below the backup folder (and below the versions tree): "C\Docs".
  std::string StoredPathBelow(IndexId folder) const { return PathBelow(folder, false); }
  // The file that holds one version of a file.
  std::string StoredPath(IndexId file, const StoredVersion& version) const;

  // The folder (and file) an original path names, case ignored; a path that goes deeper than
  // the backup holds gives the deepest folder on its way. None when not even its drive or server
  // is in the backup.
  std::optional<Place> Locate(std::string_view originalPath) const;

  // The file of folder named `folded` (case folded), once the index is finished.
  std::optional<IndexId> FileNamed(IndexId folder, std::string_view folded) const;

  // Files whose name holds query (case ignored), or matches it when it has "*" or "?" (a whole
  // name pattern: "*.docx", "report?.txt"), in index order; at most limit of them.
  std::vector<IndexId> Find(std::string_view query, size_t limit) const;

  // Every file in folder and below it.
  std::vector<IndexId> FilesBelow(IndexId folder) const;

  // Marks folder's files present or deleted from what a listing of its source folder found
  // (error: that listing's result; a missing folder deletes them all, other errors tell nothing).
  void MarkSources(IndexId folder, uint32_t error, const std::vector<FolderEntry>& entries);

  // Building, before Finish.
  IndexId AddFolder(IndexId parent, std::string name, std::string stored);
  IndexId AddFile(IndexId folder, std::string name);
  void AddVersion(IndexId file, StoredVersion version);
  // When the pass made file's current copy.
  void DateCopy(IndexId file, int64_t made);
  // Sorts every folder's entries and each file's versions, and prepares the search.
  void Finish();
  // For each of file's kept versions, when it was replaced: the record's moment where recorded
  // (by the version's name, case folded), else as the names allow.
  void DateVersions(IndexId file, const std::unordered_map<std::string, int64_t>* recorded);

  // A summary of what the index holds: every folder and file under its path, with each version's
  // name, stamp and dates; two indexes of the same backup hold the same when these agree.
  uint64_t Digest() const;

 private:
  std::string PathBelow(IndexId folder, bool original) const;

  std::string backupPath_;
  std::vector<Folder> folders_;
  std::vector<File> files_;
  size_t keptVersions_ = 0;
  // Every file's name, folded, each ended by a NUL; nameStarts_[i] is where file i's begins.
  std::string foldedNames_;
  std::vector<uint32_t> nameStarts_;
};

// What building an index needs to know besides the file system.
struct RestoreIndexSource {
  std::string backupPath;
  // Network servers the folder list names: on a backup folder that is a whole drive, the drive's
  // other folders are told from servers' mirror folders by these.
  std::vector<std::string> listedServers;
  // Reads a small file whole (a versions record), from any thread; none when it cannot. Without
  // it, no versions record is read.
  std::function<std::optional<std::string>(const std::string& path)> readText = {};
  // Whether a folder is there, asked where no versions record could be read; without it, every
  // versions record is looked for.
  std::function<bool(const std::string& folder)> folderThere = {};
};

struct RestoreIndexResult {
  RestoreIndex index;
  uint32_t error = 0;           // the backup folder itself could not be listed
  size_t foldersNotListed = 0;  // folders inside it that could not be listed
  uint32_t firstFolderError = 0;
  bool stopped = false;
  // Built from the records, not yet confirmed by a listing.
  bool fromRecords = false;
  // The copies alone, shown while the versions records are read: no kept version is in yet.
  bool versionsPending = false;
};

// Lists the backup folder and its versions tree on up to `threads` threads (the file system must
// take calls from several threads at once) and builds the index. Ends early, with what it has,
// once *stop is set.
RestoreIndexResult BuildRestoreIndex(BackupFileSystem& fs, const RestoreIndexSource& source,
                                     size_t threads, const std::atomic<bool>* stop = nullptr);

// The index as the records tell it, without a listing: the copy record of the backup folder,
// trusted as a pass trusts it (the folder's own, its marker matching, less than a day old, on a
// medium that keeps times), and the kept versions as the last listing found them
// (KeepListedVersions) with what the versions records add in the folders the last pass copied
// into; where no listing was kept, the versions records of every folder the copy record knows,
// read on up to `threads` threads. None when there is no record to trust: the backup is then
// listed.
//
// It can lack what the records never knew (copies whose source is gone or left out, folders the
// passes no longer walk, versions kept by passes before the last one since the last listing) and
// hold what went since (a version thinned out); stamps are the sources' the copies were made
// from, to the medium's resolution. A listing (BuildRestoreIndex, then DateCopies) confirms it:
// compare their Digest().
//
// Where the versions records of every folder are to be read (one small file each, which under
// Wine costs about what a folder's listing costs), `copiesFirst` is given the copies alone first
// (versionsPending), so that they show at once.
std::optional<RestoreIndexResult> RecordedRestoreIndex(
    BackupFileSystem& fs, CopyRecordStore& records, const RestoreIndexSource& source,
    size_t threads, const std::atomic<bool>* stop = nullptr,
    const std::function<void(const RestoreIndexResult&)>& copiesFirst = {});

// Dates each current copy of a listed index by when the pass made it, as the backup folder's copy
// record tells (whether or not its stamps are trusted: what it knows of the copies' making is
// kept for as long as the copy is the one it describes), as RecordedRestoreIndex dates them.
void DateCopies(BackupFileSystem& fs, CopyRecordStore& records, RestoreIndex& index);

// Keeps the versions a whole listing found, for the next RecordedRestoreIndex of that backup
// folder, in the records' store.
void KeepListedVersions(BackupFileSystem& fs, CopyRecordStore& records,
                        const RestoreIndexResult& listed);
std::string SerializeListedVersions(const RestoreIndex& index);

}  // namespace tv
