/*
 * Turns a PassReport, or the history's BackupStanding, into what the notification area shows: a
 * Quick start's exit code, the not-backed-up summary, the balloon and tip texts, and the icon's
 * TrayLook. When BackupFolderFailure finds a failure of the backup folder itself, that failure is
 * reported instead of counts of single files and folders. BalloonGate keeps the previous pass's
 * failures, sorted, between calls, so one instance has to see each pass in turn to tell only the
 * new ones.
 */
#include "tray/pass_notice.h"

#include <algorithm>

#include "common/text.h"

namespace tv {

namespace {

bool IsFolderKind(FailureKind kind) {
  return kind == FailureKind::LinkSkipped || kind == FailureKind::FolderNotListed ||
         kind == FailureKind::FolderNotMade || kind == FailureKind::NotFullPath;
}

// The last characters of a long path, after "...": the file's name is what the user knows.
std::string PathEnd(std::string_view path, size_t maxChars) {
  size_t count = CharCount(path);
  if (count <= maxChars) return std::string(path);
  // Skips enough characters that the end plus "..." fills maxChars exactly. For example, a
  // 150-character path with maxChars 100 skips 53 characters and keeps the last 97. The byte
  // offset comes from FirstChars, so the cut falls between characters.
  size_t skip = count - (maxChars - 3);
  size_t bytes = FirstChars(path, skip).size();
  return "..." + std::string(path.substr(bytes));
}

}  // namespace

int PassExitCode(const PassReport& report) {
  if (report.Clean()) return kExitClean;
  return BackupFolderFailure(report) ? kExitBackupFolderMissing : kExitIncomplete;
}

std::string NotBackedUpText(const PassReport& report) {
  if (report.Clean()) return {};
  if (const PassFailure* folder = BackupFolderFailure(report)) {
    if (folder->kind == FailureKind::BackupFolderForeign)
      return "The backup folder belongs to another backup: nothing was backed up. Choose it again "
             "in Settings to make it this backup's.";
    return folder->kind == FailureKind::BackupFolderUnreachable
               ? "The backup folder could no longer be reached: the backup is incomplete."
               : "The backup folder is missing or cannot be reached: nothing was backed up.";
  }
  // Each failure of a folder kind counts as a folder and every other failure as a file. For
  // example, 5 failures with 2 of folder kinds give "3 files and 2 folders could not be backed
  // up."
  size_t folders = std::count_if(report.failures.begin(), report.failures.end(),
                                 [](const PassFailure& f) { return IsFolderKind(f.kind); });
  size_t files = report.failures.size() - folders;
  std::string text;
  if (files) text = Counted(static_cast<int64_t>(files), "file", "files");
  if (files && folders) text += " and ";
  if (folders) text += Counted(static_cast<int64_t>(folders), "folder", "folders");
  return text + " could not be backed up.";
}

std::string BalloonText(const PassReport& report) {
  // A mass change comes first: it may be ransomware at work.
  if (report.massChange) {
    MassChange change{PathEnd(report.massChange->folder, 60), report.massChange->files};
    std::string text = MassChangeText(change);
    return report.Clean() ? text : text + "\n" + NotBackedUpText(report);
  }
  if (report.Clean()) return {};
  const PassFailure* missing = BackupFolderFailure(report);
  // The path shown is the backup folder's when that is what failed, otherwise the first failure's.
  const PassFailure& first = missing ? *missing : report.failures.front();
  return NotBackedUpText(report) + "\n" + PathEnd(first.path, 100) + "\nClick here to see the log.";
}

std::string PassBalloonText(const PassReport& report, bool driveGone, std::string_view label,
                            DriveReturn driveReturn) {
  const PassFailure* folder = BackupFolderFailure(report);
  if (!driveGone || !folder || folder->kind != FailureKind::BackupFolderMissing)
    return BalloonText(report);
  // Without a stored label, the drive is named by the path's first two characters, so "E:\Backup"
  // gives "E:".
  std::string drive = label.empty() ? std::string(folder->path.substr(0, 2)) : std::string(label);
  std::string text = "The backup drive " + drive + " is not connected";
  if (driveReturn == DriveReturn::MonitorWaits) return text + ". The backup will run when it is.";
  return text +
         ": nothing was backed up. The backup will run at the next logon with it connected, or "
         "with Back up now.";
}

std::string TipText(std::string_view title, const PassReport* last, const ClockTime& finished) {
  std::string tip(title);
  if (!last) return tip;
  tip += "\nLast backup " + FormatClockTime(finished).substr(0, 16) + ": ";
  if (last->Clean()) return tip + "complete.";
  if (const PassFailure* folder = BackupFolderFailure(*last))
    return tip + (folder->kind == FailureKind::BackupFolderForeign
                      ? "the backup folder belongs to another backup."
                      : "the backup folder was missing.");
  return tip + NotBackedUpText(*last);
}

TrayLook LookOf(const BackupStanding& standing, const TrayState& state, int64_t now) {
  const std::optional<HistoryRecord>& last = standing.lastPass;
  // The icon counts as failing on any recorded failure count, even when the outcome is neither
  // failing kind.
  bool failing = last && (last->failures > 0 || last->outcome == HistoryOutcome::WithFailures ||
                          last->outcome == HistoryOutcome::BackupFolderMissing);
  if (failing || OverdueSince(standing, state.overdueDays, now)) return TrayLook::Failing;
  return state.paused ? TrayLook::Paused : TrayLook::Normal;
}

std::string StateTipText(std::string_view title, const BackupStanding& standing,
                         const TrayState& state, int64_t now, const LocalTimeFunction& local) {
  constexpr size_t kTipChars = 127;
  std::string head(title);
  if (state.running) head += "\nBacking up...";
  if (state.paused) head += "\nPaused.";
  std::string last = "\nNo complete backup yet.";
  if (standing.lastComplete)
    last = "\nLast complete backup: " + WhenText(standing.lastComplete->finished, now, local);
  std::string middle;
  if (standing.lastPass && !standing.lastPass->backupComplete) {
    std::string reason = IncompleteReason(*standing.lastPass);
    if (!reason.empty()) {
      middle = "\nLast backup " + WhenText(standing.lastPass->finished, now, local) + ": " +
               reason + ".";
      // The room is what the 127 characters leave after the head and the last-complete line, and
      // std::min keeps it at zero when those two already overflow. For example, a head of 40 and a
      // last line of 50 leave 37, so an 80-character middle becomes "\n..." plus its last 33
      // characters. With 8 characters of room or fewer, the middle is dropped entirely.
      size_t room = kTipChars - std::min(kTipChars, CharCount(head) + CharCount(last));
      // Too long (a long path): its end, where the path's last names are, after "...".
      size_t count = CharCount(middle);
      if (count > room) {
        std::string cut;
        if (room > 8) {
          cut = "\n...";
          cut.append(middle, FirstChars(middle, count - (room - 4)).size(), std::string::npos);
        }
        middle.swap(cut);
      }
    }
  }
  std::string tip = head + middle + last;
  // Even without a middle, a long title can overflow the limit, so the tip is cut from its start.
  if (CharCount(tip) > kTipChars) tip = std::string(FirstChars(tip, kTipChars));
  return tip;
}

std::string OverdueBalloonText(const BackupStanding& standing, int64_t now) {
  return OverdueText(standing, now) + "\nClick here to see the log.";
}

bool BalloonGate::ShouldShow(const PassReport& report) {
  std::vector<std::pair<FailureKind, std::string>> failures;
  for (const auto& failure : report.failures) failures.emplace_back(failure.kind, failure.path);
  std::sort(failures.begin(), failures.end());
  // std::includes needs both ranges sorted, and told_ was stored sorted. It also counts repeats,
  // so a second failure on the same path and kind is new. A pass with no failures never shows a
  // balloon unless a mass change occurred. Because told_ is then replaced, a failure that goes
  // away for one pass is told again when it comes back.
  bool show = report.massChange ||
              !std::includes(told_.begin(), told_.end(), failures.begin(), failures.end());
  told_ = std::move(failures);
  return show;
}

}  // namespace tv
