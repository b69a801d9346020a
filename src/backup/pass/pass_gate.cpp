#include "backup/pass/pass_gate.h"

#include <algorithm>
#include <utility>

#include "paths/paths.h"

namespace tv {

namespace {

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
  if (more.Empty() || into.full) return;
  if (into.Empty()) {
    into = more;
  } else if (more.full) {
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

bool PassGate::TryEnter() {
  if (busy_) return false;
  busy_ = true;
  return true;
}

std::optional<PassRequest> PassGate::Finished() {
  if (pending_.Empty()) {
    busy_ = false;
    return std::nullopt;
  }
  return std::exchange(pending_, {});
}

}  // namespace tv
