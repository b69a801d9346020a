#pragma once
// The queue in front of the backup runner: one piece of work runs at a time, and the pass
// requests made while it runs (from a timer, a tray command or a change) are merged into the one
// pass that follows it.
#include <optional>
#include <vector>

#include "backup/pass/pass_report.h"
#include "backup/pass/pass_target.h"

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
  // Other work (not a pass) asks for the gate: true when it was free and is now busy.
  bool TryEnter();
  // The running work has ended: the merge of what was requested meanwhile comes back to be run
  // next (the gate stays busy), or nothing when none was (the gate is free again).
  std::optional<PassRequest> Finished();
  // Drops the pending request, if any: the process is ending.
  void DropPending() { pending_ = {}; }

  bool busy() const { return busy_; }
  bool HasPending() const { return !pending_.Empty(); }

 private:
  bool busy_ = false;
  PassRequest pending_;
};

}  // namespace tv
