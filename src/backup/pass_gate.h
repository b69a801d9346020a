#pragma once
// Keeps backup passes from nesting: a request made while a pass runs (from a timer, a tray command
// or a change handled during one of its yields) is merged into the one pass that follows it.
#include <functional>
#include <vector>

#include "backup/backup_walk.h"

namespace tv {

// What a pass is asked to mirror: every listed folder, or only some folders.
struct PassRequest {
  bool full = false;
  std::vector<PassTarget> targets;  // used when not full

  static PassRequest Full() { return {true, {}}; }
  static PassRequest Of(std::vector<PassTarget> targets) { return {false, std::move(targets)}; }
  bool Empty() const { return !full && targets.empty(); }
};

// Adds more to targets, keeping one entry per folder: a folder that lies inside a whole tree
// already there is dropped, and a whole tree absorbs the entries inside it.
void MergeTargets(std::vector<PassTarget>& targets, const std::vector<PassTarget>& more);

// A full request absorbs everything; otherwise the targets are merged.
void MergeRequest(PassRequest& into, const PassRequest& more);

class PassGate {
 public:
  // Runs pass with request, then with the merge of whatever was requested meanwhile, until no
  // request is left; inside a running pass it only records the request and returns at once. An
  // empty request runs nothing.
  void Run(const PassRequest& request, const std::function<void(const PassRequest&)>& pass);
  bool running() const { return running_; }

 private:
  bool running_ = false;
  PassRequest pending_;
};

}  // namespace tv
