/*
 * Keeps one piece of backup work running at a time. Request and Enter hand work back only when the
 * gate is free. Otherwise pass requests are merged into pending_ and other jobs wait in jobs_.
 * Finished prefers the merged pass over waiting jobs and clears busy_ only when nothing waits, so
 * the caller must run whatever Next holds and call Finished again once it ends. A held request
 * stays in held_ until ReleaseHeld routes it through Request.
 */
#include "backup/pass/pass_gate.h"

#include <algorithm>
#include <utility>

#include "paths/paths.h"

namespace tv {

namespace {

// A whole tree covers any target at or inside its folder. A folder-only target covers only a
// folder-only target for the same folder, since IsSameOrInside both ways means the same folder.
// For example, whole C:\Docs covers C:\Docs\a, but folder-only C:\Docs does not cover whole
// C:\Docs.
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
    // Entries the new target covers go before it is added, so no kept entry lies inside another
    // kept whole tree.
    std::erase_if(targets, [&](const PassTarget& held) { return Covers(target, held); });
    targets.push_back(target);
  }
}

void MergeRequest(PassRequest& into, const PassRequest& more) {
  // A full request already kept needs nothing more, and an empty one adds nothing.
  if (more.Empty() || into.full) return;
  if (into.Empty()) {
    into = more;
  } else if (more.full) {
    // The merged request takes the full request's cause and drops the targets gathered so far.
    into = PassRequest::Full(more.cause);
  } else {
    MergeTargets(into.targets, more.targets);
  }
}

std::optional<PassRequest> PassGate::Request(const PassRequest& request) {
  if (request.Empty()) return std::nullopt;
  if (busy_) {
    MergeRequest(pending_, request);
    return std::nullopt;
  }
  busy_ = true;
  return request;
}

std::unique_ptr<RunnerJob> PassGate::Enter(std::unique_ptr<RunnerJob> job) {
  if (busy_) {
    jobs_.push_back(std::move(job));
    return nullptr;
  }
  busy_ = true;
  return job;
}

std::optional<PassRequest> PassGate::ReleaseHeld() { return Request(std::exchange(held_, {})); }

PassGate::Next PassGate::Finished() {
  Next next;
  // The pending pass runs before waiting jobs, and busy_ stays true because the returned work runs
  // next.
  if (!pending_.Empty()) {
    next.pass = std::exchange(pending_, {});
  } else if (!jobs_.empty()) {
    next.job = std::move(jobs_.front());
    jobs_.pop_front();
  } else {
    busy_ = false;
  }
  return next;
}

void PassGate::DropPending() {
  pending_ = {};
  jobs_.clear();
  held_ = {};
}

}  // namespace tv
