#pragma once
// The queue in front of the backup runner: one piece of work runs at a time; the pass requests
// made while it runs (from a timer, a tray command or a change) are merged into the one pass that
// follows it, other work (a restore) waits in order behind that pass, and a pass the paused monitor
// holds back waits here until it is released.
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "backup/pass/pass_report.h"
#include "backup/pass/pass_target.h"
#include "backup/pass/runner_job.h"

namespace tv {

// What a pass is asked to mirror: every listed folder, or only some folders.
struct PassRequest {
  bool full = false;
  std::vector<PassTarget> targets;  // used when not full
  // What asked for it; of merged requests, the full one's, else the first one's.
  PassCause cause = PassCause::Other;

  static PassRequest Full(PassCause cause = PassCause::Other) { return {true, {}, cause}; }
  static PassRequest Of(std::vector<PassTarget> targets, PassCause cause = PassCause::Change) {
    return {false, std::move(targets), cause};
  }
  bool Empty() const { return !full && targets.empty(); }
};

// Adds more to targets, keeping one entry per folder: a folder that lies inside a whole tree
// already there is dropped, and a whole tree absorbs the entries inside it.
void MergeTargets(std::vector<PassTarget>& targets, const std::vector<PassTarget>& more);

// A full request absorbs everything; otherwise the targets are merged.
void MergeRequest(PassRequest& into, const PassRequest& more);

class PassGate {
 public:
  // A pass is asked for. When the gate is free it becomes busy and the request comes back, to be
  // run now; when busy, the request is merged into the pending one and nothing comes back. An
  // empty request asks for nothing.
  std::optional<PassRequest> Request(const PassRequest& request);
  // Other work (not a pass) asks for the gate: when it is free, the job comes back to be run now
  // (the gate busy); otherwise it waits in order and nothing comes back.
  std::unique_ptr<RunnerJob> Enter(std::unique_ptr<RunnerJob> job);
  // Keeps a pass for later (what changed while the monitor is paused), merged with what is kept
  // already; it never starts by itself.
  void Hold(const PassRequest& request) { MergeRequest(held_, request); }
  bool HoldsPass() const { return !held_.Empty(); }
  // The kept pass is asked for now, as Request does; nothing is kept any more.
  std::optional<PassRequest> ReleaseHeld();

  // What runs next: a pass or another job, or neither (the gate free again).
  struct Next {
    std::optional<PassRequest> pass;
    std::unique_ptr<RunnerJob> job;
  };
  // The running work has ended: the merge of the passes requested meanwhile runs next, then the
  // jobs that waited, in order.
  Next Finished();
  // Drops everything that waits (the pending pass, the jobs, the kept pass): the process is ending.
  void DropPending();

  bool busy() const { return busy_; }

 private:
  bool busy_ = false;
  PassRequest pending_;
  std::deque<std::unique_ptr<RunnerJob>> jobs_;
  PassRequest held_;
};

}  // namespace tv
