#pragma once
// Where the copy records live on Windows: one file per backup folder in the user's local
// application data, replaced as a whole by a rename; and the marker, a small hidden file directly
// in the backup folder.
#include <string>

#include "backup/medium/copy_record.h"

namespace tv {

class WinCopyRecordStore : public CopyRecordStore {
 public:
  // Records kept in folder, made when missing. An empty folder (the local application data is
  // unknown) keeps none: every pass then lists the backup side, as without a record.
  explicit WinCopyRecordStore(std::wstring folder = CopyRecordFolder());

  std::optional<std::string> Load(const CopyRecordScope& scope) override;
  // Written to a temporary file beside the record and renamed over it, the rename written
  // through: a process killed or a machine losing power leaves the old record or the new one.
  bool Save(const CopyRecordScope& scope, std::string_view bytes) override;
  bool Forget(const CopyRecordScope& scope) override;
  std::optional<std::string> ReadMarker(const std::string& backupFolder) override;
  // Made anew (a marker cut short only fails to match); hidden where the medium keeps it.
  bool WriteMarker(const std::string& backupFolder, std::string_view passId) override;
  std::string NewPassId() override;
  int64_t Now() override;

  // The file that holds the record of scope's backup folder: named by a hash of its identity and
  // path, so that each backup folder (a stick, a share, a folder on a disk) has one of its own.
  std::wstring RecordPath(const CopyRecordScope& scope) const;

  // %LOCALAPPDATA%\Marrowick\Tessvale\Copy records; empty when that folder is unknown.
  static std::wstring CopyRecordFolder();

 private:
  std::wstring folder_;
};

}  // namespace tv
