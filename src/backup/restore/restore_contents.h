#pragma once
// What the backup recorded its copies and versions to hold, for a restore to check what it reads:
// a current copy's hash from the copy record (while the copy is the one recorded), a version's
// from its versions record line.
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "backup/file_system.h"
#include "backup/medium/copy_record.h"
#include "backup/verify/content_hash.h"
#include "backup/versions/version_record.h"

namespace tv {

class RestoreContents {
 public:
  // A versions record's text by its path; none when there is none.
  using ReadText = std::function<std::optional<std::string>(const std::string&)>;

  // record: the backup folder's copy record, when it has one.
  RestoreContents(std::string backupPath, std::optional<CopyRecord> record, ReadText readText);

  // What the stored file (a current copy or a kept version) held when it was made, given its
  // stamp as found; none when nothing was recorded of it.
  std::optional<ContentHash> Of(const std::string& stored, const FileStamp& stamp);

 private:
  std::string backupPath_, versionsRoot_;
  std::optional<CopyRecord> record_;
  ReadText readText_;
  std::unordered_map<std::string, VersionHashes> versions_;  // by versions folder, case folded
};

}  // namespace tv
