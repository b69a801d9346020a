/*
 * Turns history records into what the Backup history window shows: a row of cells per record,
 * sorted newest first by start, the detail lines of a chosen record, and the state text above
 * them. Each row keeps its record's index in the records as read, so after the sort a row still
 * leads back to its record. Details are built by kind: restores and verifications have their own
 * builders, and any other kind gets the backup pass lines; the first failures follow any of them.
 * All times go through the caller's LocalTimeFunction.
 */
#include "ui/history_rows.h"

#include <algorithm>
#include <cctype>

#include "backup/pass/pass_log.h"

namespace tv {

namespace {

// "2026-12-13 14:02": the list needs no seconds, and the details give them.
std::string DateText(int64_t moment, const LocalTimeFunction& local) {
  // Cuts the formatted time after its first 16 characters, so this assumes FormatClockTime puts
  // the seconds after the minutes.
  return FormatClockTime(local(moment)).substr(0, 16);
}

int64_t Took(const HistoryRecord& record) {
  // A finish before the start, as with a clock set back during the pass, counts as 0 instead of a
  // negative duration.
  return std::max<int64_t>(record.finished - record.started, 0);
}

// What asked for a pass, to follow "started".
std::string CauseText(PassCause cause) {
  // Other, or any value not listed, gives an empty text; PassDetails then leaves the cause out
  // rather than adding a stray space.
  switch (cause) {
    case PassCause::Logon:
      return "at logon";
    case PassCause::Schedule:
      return "by the schedule";
    case PassCause::Change:
      return "by changes in the listed folders";
    case PassCause::BackUpNow:
      return "by Back up now";
    case PassCause::MonitorStart:
      return "when the monitor started";
    case PassCause::SettingsChanged:
      return "by changed settings";
    case PassCause::Resume:
      return "at Resume";
    case PassCause::BackupFolderBack:
      return "when the backup folder was there again";
    case PassCause::AfterPass:
      return "after a pass";
    case PassCause::Other:
      break;
  }
  return "";
}

std::string ModeText(BackupMode mode) {
  switch (mode) {
    case BackupMode::Quick:
      return "Quick";
    case BackupMode::Schedule:
      return "Schedule";
    case BackupMode::Immediately:
      return "Immediately";
  }
  // A mode outside the three falls back to "Quick".
  return "Quick";
}

std::string Capitalized(std::string text) {
  // The char goes to toupper as unsigned char, since a negative char is not valid input for it; an
  // empty text comes back unchanged.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::vector<std::string> PassDetails(const HistoryRecord& r, const LocalTimeFunction& local) {
  // For a full pass started by the schedule, the first line reads "Backup of every listed folder,
  // started <time> by the schedule in Schedule mode; took 2 min 5 s."
  std::string what = r.full ? "Backup of every listed folder" : "Backup of the changed folders";
  std::string cause = CauseText(r.cause);
  std::vector<std::string> lines{
      what + ", started " + FormatClockTime(local(r.started)) + (cause.empty() ? "" : " " + cause) +
          " in " + ModeText(r.mode) + " mode; took " + DurationText(Took(r)) + ".",
      "Backup folder: " + (r.backupFolder.empty() ? std::string("(none set)") : r.backupFolder)};
  std::string counts = Counted(r.folders, "folder", "folders") + " and " +
                       Counted(r.filesSeen, "file", "files") + " seen, " +
                       Counted(r.filesCopied, "file", "files") + " copied, " +
                       Counted(r.failures, "failure", "failures");
  // The left-out count is added only when it is not zero.
  if (r.leftOut) counts += ", " + std::to_string(r.leftOut) + " left out";
  lines.push_back(counts + ".");
  lines.push_back("Older versions: " + std::to_string(r.versionsKept) + " kept, " +
                  std::to_string(r.versionsRemoved) + " removed.");
  switch (r.outcome) {
    case HistoryOutcome::Complete:
      // A pass can finish all its own work without the whole backup being complete; backupComplete
      // decides which of the two claims is made.
      lines.push_back(r.backupComplete ? "Everything listed was backed up."
                                       : "Everything this pass set out to do was done.");
      break;
    case HistoryOutcome::WithFailures:
      lines.push_back("Not everything was backed up.");
      break;
    case HistoryOutcome::Stopped:
      lines.push_back(r.stopReason.empty() ? "Stopped before its end."
                                           : "Stopped before its end: " + r.stopReason + ".");
      break;
    case HistoryOutcome::BackupFolderMissing:
      lines.push_back("Nothing was backed up: the backup folder was missing or unusable.");
      break;
  }
  return lines;
}

std::vector<std::string> RestoreDetails(const HistoryRecord& r, const LocalTimeFunction& local) {
  // Restore details leave out cause, mode and versions; the files copied are set against the files
  // seen.
  std::vector<std::string> lines{"Restore, started " + FormatClockTime(local(r.started)) +
                                     "; took " + DurationText(Took(r)) + ".",
                                 "From the backup folder: " + r.backupFolder,
                                 Counted(r.filesCopied, "file", "files") + " of " +
                                     std::to_string(r.filesSeen) + " restored, " +
                                     Counted(r.failures, "failure", "failures") + "."};
  // Only a stopped restore gets a further line; failures show in the counts alone.
  if (r.outcome == HistoryOutcome::Stopped)
    lines.push_back(r.stopReason.empty() ? "Stopped before its end."
                                         : "Stopped before its end: " + r.stopReason + ".");
  return lines;
}

std::vector<std::string> VerifyDetails(const HistoryRecord& r, const LocalTimeFunction& local) {
  // An AfterPass cause marks the rolling check of a slice, which takes precedence over full;
  // otherwise full means the contents were compared.
  bool slice = r.cause == PassCause::AfterPass;
  std::string what = slice    ? "Rolling check of a slice of the copies"
                     : r.full ? "Verification comparing contents"
                              : "Verification";
  std::vector<std::string> lines{what + ", started " + FormatClockTime(local(r.started)) +
                                     (slice ? " after a pass" : "") + "; took " +
                                     DurationText(Took(r)) + ".",
                                 "The backup folder: " + r.backupFolder,
                                 Counted(r.filesSeen, "file", "files") + " checked, " +
                                     Counted(r.failures, "finding", "findings") + "."};
  // A verification's stop reason is not shown, even when the record has one.
  if (r.outcome == HistoryOutcome::Stopped) lines.push_back("Stopped before its end.");
  return lines;
}

}  // namespace

std::string DurationText(int64_t seconds) {
  seconds = std::max<int64_t>(seconds, 0);
  // Past an hour the seconds are dropped: 3725 s gives 3725 / 3600 = 1 h and 3725 % 3600 / 60 = 2
  // min, so "1 h 2 min".
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600)
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}

std::string OutcomeText(const HistoryRecord& record) {
  // An outcome outside the four falls through the later checks and ends as an empty text.
  if (record.kind == HistoryKind::Verify) {
    std::string what = record.cause == PassCause::AfterPass ? "Rolling check" : "Verify";
    switch (record.outcome) {
      case HistoryOutcome::Complete:
        return what + ": all good";
      case HistoryOutcome::WithFailures:
        return what + ": damage found";
      case HistoryOutcome::Stopped:
        return what + ": stopped";
      case HistoryOutcome::BackupFolderMissing:
        return what + ": backup folder missing";
    }
  }
  if (record.kind == HistoryKind::Restore) {
    switch (record.outcome) {
      case HistoryOutcome::Complete:
        return "Restore: complete";
      case HistoryOutcome::WithFailures:
        return "Restore: not all restored";
      case HistoryOutcome::Stopped:
        return "Restore: stopped";
      case HistoryOutcome::BackupFolderMissing:
        return "Restore: backup folder missing";
    }
  }
  switch (record.outcome) {
    case HistoryOutcome::Complete:
      return "Complete";
    case HistoryOutcome::WithFailures:
      return "Not all backed up";
    case HistoryOutcome::Stopped:
      return "Stopped";
    case HistoryOutcome::BackupFolderMissing:
      return "Backup folder missing";
  }
  return "";
}

std::vector<HistoryRow> HistoryRows(const std::vector<HistoryRecord>& records,
                                    const LocalTimeFunction& local) {
  std::vector<HistoryRow> rows;
  rows.reserve(records.size());
  // Walks from the last record to the first, so before sorting the rows are in reverse order of
  // appending; the stable sort keeps that among equal starts, so the later-appended record comes
  // first.
  for (size_t i = records.size(); i-- > 0;) {
    const HistoryRecord& r = records[i];
    rows.push_back({{DateText(r.started, local), OutcomeText(r), std::to_string(r.filesCopied),
                     std::to_string(r.failures), DurationText(Took(r))},
                    i});
  }
  // Records are appended as passes end: a long pass that started first can end last. Newest
  // first means by start, the order of appending kept among equal starts.
  std::stable_sort(rows.begin(), rows.end(), [&](const HistoryRow& a, const HistoryRow& b) {
    // Greater-than puts the newest start first: starts 100, 300, 200 in the records give rows for
    // 300, 200, 100.
    return records[a.record].started > records[b.record].started;
  });
  return rows;
}

std::vector<std::string> HistoryDetails(const HistoryRecord& record,
                                        const LocalTimeFunction& local) {
  std::vector<std::string> lines =
      record.kind == HistoryKind::Restore  ? RestoreDetails(record, local)
      : record.kind == HistoryKind::Verify ? VerifyDetails(record, local)
                                           : PassDetails(record, local);
  // With no failures listed, no heading is added either.
  if (record.firstFailures.empty()) return lines;
  // With 12 failures and 5 listed, the heading is "The first 5 of" and the counted failures, and
  // the note about the log follows the list; when all are listed the heading is just "Failures:".
  lines.push_back(record.failures > static_cast<int64_t>(record.firstFailures.size())
                      ? "The first " + std::to_string(record.firstFailures.size()) + " of " +
                            Counted(record.failures, "failure", "failures") + ":"
                      : "Failures:");
  lines.insert(lines.end(), record.firstFailures.begin(), record.firstFailures.end());
  if (record.failures > static_cast<int64_t>(record.firstFailures.size()))
    lines.push_back("The log lists more of them.");
  return lines;
}

std::string HistoryStateText(const std::vector<HistoryRecord>& records, int64_t now,
                             const LocalTimeFunction& local) {
  // The first line always comes from LastCompleteText; a second line is added only when there is a
  // last pass, it left the backup incomplete, and IncompleteReason gives a text, which is
  // capitalized and closed with a period.
  BackupStanding standing = StandingOf(records);
  std::string text = LastCompleteText(standing, now, local);
  if (!standing.lastPass) return text;
  // A last pass that completed the backup is the one the first line names.
  if (standing.lastPass->backupComplete) return text;
  std::string reason = IncompleteReason(*standing.lastPass);
  if (!reason.empty()) {
    text += '\n';
    text += Capitalized(reason);
    text += '.';
  }
  return text;
}

}  // namespace tv
