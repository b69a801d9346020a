#pragma once
#include <functional>
#include <vector>

#include "backup/backup_walk.h"
#include "backup/pass_gate.h"
#include "backup/pass_report.h"
#include "backup/pass_stop.h"
#include "settings/settings.h"

namespace tv {

namespace win {
class AppWindows;
}

// Runs the backup passes of the process, one at a time, behind the progress window: owns the
// gate that keeps passes from nesting, the report of the last pass and who is told of each.
class BackupRunner {
 public:
  // The backup folder and the folder list are read from settings when each pass starts, so
  // edits made meanwhile count from the next pass on.
  // The progress window of each pass counts itself into windows.
  BackupRunner(const SettingsRecord& settings, win::AppWindows& windows)
      : settings_(settings), windows_(windows) {}
  BackupRunner(const BackupRunner&) = delete;
  BackupRunner& operator=(const BackupRunner&) = delete;

  // One full backup pass over the listed folders. A call made while a pass runs returns at once
  // and has one more pass run after the current one.
  void RunBackup();

  // A pass over the given folders only (the folders where changes were seen), with the same
  // gate. Requests made while a pass runs are merged into the one pass that follows it: their
  // folders gathered, or a full pass when any of them asked for one.
  void RunBackupOf(const std::vector<PassTarget>& targets);

  // Has a running pass end at its next file, and every later one at once: the session is ending
  // or the program is told to exit.
  void RequestStop() { stop_.Request(); }

  // What the most recent pass did; empty before the first one.
  const PassReport& LastPassReport() const { return lastReport_; }

  // Called after every pass (its lines are in the log by then), whatever started it: the tray
  // icon tells the outcome. An empty handler removes it.
  void SetPassFinishedHandler(std::function<void(const PassReport&)> handler) {
    passFinished_ = std::move(handler);
  }

 private:
  void RunRequest(const PassRequest& request);
  void RunOnePass(const std::vector<PassTarget>& targets);

  const SettingsRecord& settings_;
  win::AppWindows& windows_;
  PassGate gate_;
  PassStop stop_;
  PassReport lastReport_;
  std::vector<std::string> upkeepLines_;  // what the versions' upkeep after the pass removed
  std::function<void(const PassReport&)> passFinished_;
};

}  // namespace tv
