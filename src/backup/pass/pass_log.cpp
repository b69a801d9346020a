/*
 * Turns a PassReport into lines for the user's log. PassLine sums up the pass or its early end,
 * and FailureLine words each failure with its system error text. PassLogLines puts these in order
 * with the mass change and notes, capping failure lines at kMaxFailureLines. Paths and error texts
 * go through OnOneLine, so no entry spans lines.
 */
#include "backup/pass/pass_log.h"

#include <algorithm>

#include "backup/medium/backup_drive.h"

namespace tv {

namespace {

// Error texts end in a line break and may hold more; a log line holds none.
std::string OnOneLine(std::string_view text) {
  // Each run of line breaks becomes one space. For example, "Access is denied.\r\n" gets one space
  // at \r, none at \n because a space is already there, and the trim below removes it.
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::string_view FailureKindText(FailureKind kind) {
  switch (kind) {
    case FailureKind::CopyFailed:
      return "Could not copy";
    case FailureKind::SourceInUse:
      return "Could not read, the file is in use";
    case FailureKind::SourceChanged:
      return "Changed while it was copied, left for the next backup";
    case FailureKind::ReadOnlyCopyKept:
      return "Not copied, the backup copy is read-only and was kept";
    case FailureKind::BackupFolderMissing:
      return "Backup folder missing or unreachable, nothing was backed up";
    case FailureKind::LinkSkipped:
      return "Link not followed";
    case FailureKind::CaseClash:
      return "Not copied, its name differs only in case from one already backed up";
    case FailureKind::FolderNotListed:
      return "Could not list the folder";
    case FailureKind::FolderNotMade:
      return "Could not make the folder in the backup";
    case FailureKind::NotFullPath:
      return "Not a full path";
    case FailureKind::TooLarge:
      return "Not copied, too large for the backup drive's file system (FAT32 holds files up to "
             "4 GB)";
    case FailureKind::NameNotHeld:
      return "Not copied, the backup drive's file system cannot hold this name";
    case FailureKind::BackupFolderUnreachable:
      return "Backup folder unreachable, the rest was left for the next backup";
    case FailureKind::BackupFolderNotFullPath:
      return "Backup folder is not a full path (such as D:\\Backup), nothing was backed up";
    case FailureKind::BackupFolderForeign:
      return "Belongs to another backup, nothing was backed up";
    case FailureKind::CutShortPutBack:
      return "Its copy was cut short and its source is gone: the last good version is the backup "
             "copy again";
    case FailureKind::CutShortKeptDamaged:
      return "Its copy was cut short and its source is gone: kept only as a damaged older "
             "version";
  }
  // Reached only for a value outside the enumerators, since every case returns inside the switch.
  return "Failed";
}

std::string StopReasonText(const PassReport& report) {
  // A requested stop takes its words from stopReason, and None is told as the program being
  // closed.
  if (report.stopped) {
    switch (report.stopReason) {
      case StopReason::SessionEnded:
        return "the session ended";
      case StopReason::ProgramClosed:
      case StopReason::None:
        return "the program was closed";
    }
  }
  // A pass not stopped on request may still have ended early when the backup folder went away;
  // that failure gives the reason.
  for (const PassFailure& failure : report.failures)
    if (failure.kind == FailureKind::BackupFolderUnreachable)
      return "the backup folder could no longer be reached";
  return {};
}

std::string PassLine(const PassReport& report, const ClockTime& started) {
  // Clamped at 0, so a clock that moved back during the pass never shows negative seconds.
  std::string seconds = std::to_string(std::max<int64_t>(report.finished - report.started, 0));
  // Any reason switches to the shorter stopped wording, which leaves out folders, files seen and
  // failures.
  if (std::string reason = StopReasonText(report); !reason.empty())
    return "Backup stopped after " + seconds + " s (" + reason +
           "): " + Counted(report.filesCopied, "file", "files") +
           " copied, the rest left for the next backup.";
  // The left-out count is added only when nonzero: "..., 2 failures, 3 left out." instead of
  // ending at "2 failures.".
  return "Backup started " + FormatClockTime(started) + ", took " + seconds +
         " s: " + Counted(report.folders, "folder", "folders") + " and " +
         Counted(report.filesSeen, "file", "files") + " seen, " +
         Counted(report.filesCopied, "file", "files") + " copied, " +
         Counted(static_cast<int64_t>(report.failures.size()), "failure", "failures") +
         (report.leftOut ? ", " + std::to_string(report.leftOut) + " left out." : ".");
}

std::string FailureLine(const PassFailure& failure, std::string_view errorText) {
  // A foreign backup folder is worded by ForeignFolderText alone, with no kind text and no error
  // code.
  if (failure.kind == FailureKind::BackupFolderForeign)
    return ForeignFolderText(OnOneLine(failure.path)) + ", nothing was backed up";
  std::string line = std::string(FailureKindText(failure.kind)) + ": " + OnOneLine(failure.path);
  // Code 0 means no error, so there is no parenthesis. A code whose text is empty still shows its
  // number, as "(error 5)".
  if (failure.error != 0) {
    line += " (error " + std::to_string(failure.error);
    std::string text = OnOneLine(errorText);
    if (!text.empty()) line += ": " + text;
    line += ")";
  }
  return line;
}

std::string MassChangeText(const MassChange& change) {
  return Counted(change.files, "file", "files") + " in " + change.folder +
         " changed at once. Their previous versions are kept: Restore files gets them back.";
}

std::vector<std::string> PassLogLines(const PassReport& report, const ClockTime& started,
                                      const ErrorTextFunction& errorText) {
  std::vector<std::string> lines{PassLine(report, started)};
  if (report.massChange) lines.push_back(MassChangeText(*report.massChange));
  lines.insert(lines.end(), report.notes.begin(), report.notes.end());
  // Only the first kMaxFailureLines failures are worded. For example, 1200 failures give 1000
  // lines, then "... and 200 more failures not listed."
  size_t shown = std::min(report.failures.size(), kMaxFailureLines);
  for (size_t i = 0; i < shown; ++i) {
    const PassFailure& failure = report.failures[i];
    // errorText is called only for a nonzero code and only when a function was given; otherwise
    // the text is empty.
    lines.push_back(
        FailureLine(failure, failure.error && errorText ? errorText(failure.error) : ""));
  }
  // When every failure was shown, left is 0 and no summary line is added.
  if (size_t left = report.failures.size() - shown)
    lines.push_back("... and " +
                    Counted(static_cast<int64_t>(left), "more failure", "more failures") +
                    " not listed.");
  return lines;
}

}  // namespace tv
