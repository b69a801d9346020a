#pragma once
// Whether everything listed is backed up, pass after pass: what "complete" means in the tip and
// the history. A pass of changes copies only where something changed; it says nothing of the
// files no change touched, so it keeps the backup complete only after a complete full pass over
// the same folders into the same backup folder, with every pass since complete too.
#include <string>
#include <vector>

#include "backup/pass/pass_report.h"

namespace tv {

class BackupCompleteness {
 public:
  // A pass has ended: whether everything listed was backed up by its end.
  bool PassEnded(const PassReport& report);
  bool Complete() const { return complete_; }

 private:
  bool complete_ = false;
  std::string backupFolder_;
  std::vector<std::string> listed_;
};

// The pass ran to its end and backed up everything it set out to (no failure, not stopped).
bool PassClean(const PassReport& report);

}  // namespace tv
