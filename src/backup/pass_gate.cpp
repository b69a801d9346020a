/*
 * Run folds each request into pending_, and only the outermost call loops, handing each pending
 * merge to the pass until none is left.
 */
#include "backup/pass_gate.h"

#include <algorithm>
#include <utility>

#include "backup/backup_paths.h"

namespace tv {

namespace {

// A whole tree covers its own folder and any folder inside it. A single folder covers only the
// same folder taken singly, since being inside each other means equal paths.
bool Covers(const PassTarget& outer, const PassTarget& inner) {
  if (outer.wholeTree) return IsSameOrInside(inner.folder, outer.folder);
  return !inner.wholeTree && IsSameOrInside(inner.folder, outer.folder) &&
         IsSameOrInside(outer.folder, inner.folder);
}

}  // namespace

void MergeTargets(std::vector<PassTarget>& targets, const std::vector<PassTarget>& more) {
  for (const PassTarget& target : more) {
    if (std::any_of(targets.begin(), targets.end(),
                    [&](const PassTarget& held) { return Covers(held, target); }))
      continue;
    std::erase_if(targets, [&](const PassTarget& held) { return Covers(target, held); });
    targets.push_back(target);
  }
}

void MergeRequest(PassRequest& into, const PassRequest& more) {
  if (into.full || more.full) {
    into = PassRequest::Full();
    return;
  }
  MergeTargets(into.targets, more.targets);
}

void PassGate::Run(const PassRequest& request,
                   const std::function<void(const PassRequest&)>& pass) {
  MergeRequest(pending_, request);
  if (running_) return;
  running_ = true;
  // Clears running_ however Run leaves, even when the pass throws, so later requests are not
  // swallowed.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};
  while (!pending_.Empty()) {
    // Emptying pending_ before the pass runs lets requests made during it gather for the next
    // round.
    PassRequest next = std::exchange(pending_, {});
    pass(next);
  }
}

}  // namespace tv
