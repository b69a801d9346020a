#pragma once
// What the notification area tells about a pass: the icon's tip, the warning balloon after a
// pass that left something out, and the exit code of a Quick start.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/pass/pass_log.h"
#include "backup/pass/pass_report.h"
#include "history/backup_state.h"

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

// Where the backup runs once a backup drive that is not connected comes back: a tray monitor
// waits for it; a Quick start without one ends, and the next logon or Back up now backs up.
enum class DriveReturn { MonitorWaits, NextStart };

// The balloon after a pass that missed the backup folder because its drive is not connected
// (driveGone, known to the caller: the drive's root is not there, or the folder was the root):
// "The backup drive BACKUP-STICK is not connected. The backup will run when it is." The drive
// is named by its stored label, by its letter without one. Any other pass: BalloonText.
std::string PassBalloonText(const PassReport& report, bool driveGone, std::string_view label,
                            DriveReturn driveReturn);

// The icon's tip: the title, then the last pass's time and outcome (the title alone before the
// first pass). Short enough for the shell's 127 characters.
std::string TipText(std::string_view title, const PassReport* last, const ClockTime& finished);

// How the monitor's icon looks: the program's own, marked while backups fail or are overdue, and
// marked otherwise while paused.
enum class TrayLook { Normal, Failing, Paused };

// What the monitor knows beside the history.
struct TrayState {
  bool running = false;  // a pass runs or waits to
  bool paused = false;
  int32_t overdueDays = kDefaultOverdueDays;
};

// Failing while the last pass left something out (or missed the backup folder) and while the
// backup is overdue; Paused while paused and not failing.
TrayLook LookOf(const BackupStanding& standing, const TrayState& state, int64_t now);

// The monitor's tip, from the history: the title, "Backing up..." or "Paused." while so, what the
// last pass left out when it did, and the last complete backup ("Last complete backup: yesterday
// at 17:40"). Without "ago": a tip is not redrawn while it is shown. At most 127 characters.
std::string StateTipText(std::string_view title, const BackupStanding& standing,
                         const TrayState& state, int64_t now, const LocalTimeFunction& local);

// The overdue warning's balloon text.
std::string OverdueBalloonText(const BackupStanding& standing, int64_t now);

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
