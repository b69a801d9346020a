#pragma once
// What the notification area tells about a pass: the icon's tip, the warning balloon after a
// pass that left something out, and the exit code of a Quick start.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/pass/pass_log.h"
#include "backup/pass/pass_report.h"

namespace tv {

// Exit codes of a Quick start.
inline constexpr int kExitClean = 0;
inline constexpr int kExitIncomplete = 1;           // some files or folders not backed up
inline constexpr int kExitBackupFolderMissing = 2;  // nothing could be backed up

int PassExitCode(const PassReport& report);

// "3 files could not be backed up.", "1 folder could not be backed up.", or that the backup
// folder is missing; empty for a clean pass.
std::string NotBackedUpText(const PassReport& report);

// The balloon's text: a mass change, or what was left out, the first path, and what a click
// does; empty when there is nothing to tell. Short enough for the shell's 255 characters.
std::string BalloonText(const PassReport& report);

// The icon's tip: the title, then the last pass's time and outcome (the title alone before the
// first pass). Short enough for the shell's 127 characters.
std::string TipText(std::string_view title, const PassReport* last, const ClockTime& finished);

// Says when a pass's failures deserve a balloon: when one of them was not in the previous pass,
// and after every mass change.
// The same failures pass after pass (a read-only copy, a folder that cannot be listed) are told
// once, not after every scheduled or watched pass; the log and the tip still tell every pass.
class BalloonGate {
 public:
  bool ShouldShow(const PassReport& report);

 private:
  std::vector<std::pair<FailureKind, std::string>> told_;
};

}  // namespace tv
