#pragma once
#include <functional>
#include <vector>

#include "backup/backup_walk.h"
#include "backup/pass_report.h"

namespace tv {

// One full backup pass over the listed folders, behind the progress window. A call made while
// a pass runs returns at once and has one more pass run after the current one.
void RunBackup();

// A pass over the given folders only (the folders where changes were seen), with the same
// gate. Requests made while a pass runs are merged into the one pass that follows it: their
// folders gathered, or a full pass when any of them asked for one.
void RunBackupOf(const std::vector<PassTarget>& targets);

// What the most recent pass in this process did; empty before the first one.
const PassReport& LastPassReport();

// Called after every pass (its lines are in the log by then), whatever started it: the tray
// icon tells the outcome. An empty handler removes it.
void SetPassFinishedHandler(std::function<void(const PassReport&)> handler);

}  // namespace tv
