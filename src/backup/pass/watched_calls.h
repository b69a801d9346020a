#pragma once
// The file system, the copy record's store and the versions shelf as a pass reaches them, each
// call on the backup folder marked on a CallWatch (call_watch.h), and refused once the watch
// refuses: a pass given up writes nothing more there.
#include <string>

#include "backup/file_system.h"
#include "backup/medium/copy_record.h"
#include "backup/pass/call_watch.h"
#include "backup/versions/version_upkeep.h"

namespace tv {

// The system's "the semaphore timeout period has expired": what Windows tells of a network call
// that waited too long, given here for a call refused.
constexpr uint32_t kCallTimedOut = 121;

class WatchedFileSystem : public BackupFileSystem {
 public:
  // Calls on paths outside backupFolder (the sources) are passed on unmarked.
  WatchedFileSystem(BackupFileSystem& inner, std::string backupFolder, CallWatch& watch)
      : inner_(inner), backupFolder_(std::move(backupFolder)), watch_(watch) {}

  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override;
  FsResult CreateFolder(const std::string& path) override;
  FsResult CopyFileAtomically(const std::string& source, const std::string& target,
                              const std::string& versionFolder) override;
  FsResult CopyFileKeepingContent(const std::string& source, const std::string& target,
                                  const std::string& versionFolder,
                                  const std::optional<ContentHash>& replaced,
                                  std::optional<ContentHash>& content) override;
  FsResult CopyFileChecked(const std::string& source, const std::string& target,
                           const std::string& versionFolder, const ContentHash& expected,
                           const std::string& damagedTarget, bool& damaged) override;
  FolderIdentity Identify(const std::string& path) override;
  MediumTimes LearnTimes(const std::string& backupFolder) override;
  void UseTimes(const MediumTimes& medium) override { inner_.UseTimes(medium); }
  void FinishCopies() override;
  std::optional<std::string> RemoveAbandonedTemporary(const std::string& path,
                                                      const TemporaryWriter& writer) override;
  FsResult KeepOnlyAsVersion(const std::string& path, const std::string& versionFolder) override;

 private:
  bool Watched(const std::string& path) const;
  // Runs call marked when path is in the backup folder; gives refused instead once refused.
  template <typename Call, typename Result>
  Result Run(const std::string& path, Call call, Result refused);
  template <typename Call>
  FsResult RunCopy(const std::string& target, Call call);

  BackupFileSystem& inner_;
  std::string backupFolder_;
  CallWatch& watch_;
};

class WatchedRecordStore : public CopyRecordStore {
 public:
  WatchedRecordStore(CopyRecordStore& inner, CallWatch& watch) : inner_(inner), watch_(watch) {}

  std::optional<std::string> Load(const CopyRecordScope& scope) override;
  bool Save(const CopyRecordScope& scope, std::string_view bytes) override;
  bool Forget(const CopyRecordScope& scope) override;
  std::optional<std::string> ReadMarker(const std::string& backupFolder) override;
  bool WriteMarker(const std::string& backupFolder, std::string_view passId) override;
  std::string NewPassId() override { return inner_.NewPassId(); }
  int64_t Now() override { return inner_.Now(); }

 private:
  CopyRecordStore& inner_;
  CallWatch& watch_;
};

class WatchedShelf : public VersionShelf {
 public:
  WatchedShelf(VersionShelf& inner, CallWatch& watch) : inner_(inner), watch_(watch) {}

  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override;
  bool Remove(const std::string& path) override;
  bool Space(const std::string& folder, uint64_t& freeBytes, uint64_t& driveSize) override;
  std::optional<std::string> ReadText(const std::string& path) override;
  bool WriteText(const std::string& path, const std::string& text) override;
  void RemoveAbandonedTemporary(const std::string& path, const TemporaryWriter& writer) override;

 private:
  VersionShelf& inner_;
  CallWatch& watch_;
};

}  // namespace tv
