#include "backup/restore/restore_contents.h"

#include "backup/medium/stamp_compare.h"
#include "backup/versions/versions.h"
#include "common/text.h"
#include "paths/paths.h"

namespace tv {

namespace {

// Path as seen from folder ("a\b" for "<folder>\a\b"), or none when it is not below it.
std::optional<std::string_view> Below(std::string_view path, std::string_view folder) {
  if (path.size() <= folder.size() || path[folder.size()] != '\\' ||
      !EqualsIgnoringCase(path.substr(0, folder.size()), folder))
    return std::nullopt;
  return path.substr(folder.size() + 1);
}

}  // namespace

RestoreContents::RestoreContents(std::string backupPath, std::optional<CopyRecord> record,
                                 ReadText readText)
    : backupPath_(NormalPath(backupPath)),
      versionsRoot_(NormalPath(VersionsRoot(backupPath))),
      record_(std::move(record)),
      readText_(std::move(readText)) {}

std::optional<ContentHash> RestoreContents::Of(const std::string& stored, const FileStamp& stamp) {
  std::string folder(ParentOf(stored));
  std::string name = FoldCase(NameOf(stored));
  if (Below(folder, versionsRoot_) || EqualsIgnoringCase(folder, versionsRoot_)) {
    // A version's name holds its time: its line holds for it whatever its stamp.
    auto [it, added] = versions_.try_emplace(FoldCase(folder));
    if (added && readText_)
      if (auto text = readText_(JoinPath(folder, kVersionRecordName)))
        it->second = ReadVersionHashes(*text);
    auto found = it->second.find(name);
    if (found == it->second.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::string_view> below = Below(folder, backupPath_);
  if (!record_ || !below) return std::nullopt;
  auto copies = record_->contents.find(FoldCase(*below));
  if (copies == record_->contents.end()) return std::nullopt;
  auto found = copies->second.find(name);
  // Recorded of an earlier copy under that name: nothing is known of this one.
  if (found == copies->second.end() ||
      !SameVersion(found->second.stamp, stamp, record_->scope.medium))
    return std::nullopt;
  return found->second.hash;
}

}  // namespace tv
