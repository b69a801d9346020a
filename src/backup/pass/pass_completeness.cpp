#include "backup/pass/pass_completeness.h"

namespace tv {

bool PassClean(const PassReport& report) { return report.Clean() && !report.stopped; }

bool BackupCompleteness::PassEnded(const PassReport& report) {
  if (!PassClean(report)) {
    complete_ = false;
  } else if (report.full) {
    complete_ = true;
    backupFolder_ = report.backUpPath;
    listed_ = report.listedFolders;
  } else if (report.backUpPath != backupFolder_ || report.listedFolders != listed_) {
    complete_ = false;  // folders or a backup folder the last full pass did not cover
  }
  return complete_;
}

}  // namespace tv
