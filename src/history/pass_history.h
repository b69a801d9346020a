#pragma once
// The history record of a finished pass or restore.
#include <string>

#include "backup/pass/pass_log.h"
#include "backup/pass/pass_report.h"
#include "backup/restore/restore_run.h"
#include "backup/verify/verify_run.h"
#include "history/history.h"

namespace tv {

// mode: the mode the program ran in.
HistoryRecord PassHistoryRecord(const PassReport& report, BackupMode mode,
                                const ErrorTextFunction& errorText);

// How a pass ended, as the history keeps it.
HistoryOutcome PassOutcome(const PassReport& report);

HistoryRecord RestoreHistoryRecord(const RestoreReport& report, const std::string& backupFolder,
                                   BackupMode mode, const ErrorTextFunction& errorText);

// A verification: what it checked, and what it found as failures (its findings as the log words
// them). Damage found is "with failures"; it never counts as a pass.
HistoryRecord VerifyHistoryRecord(const VerifyReport& report, BackupMode mode,
                                  const ErrorTextFunction& errorText);

}  // namespace tv
