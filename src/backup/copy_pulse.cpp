#include "backup/copy_pulse.h"

namespace tv {

namespace {
// Each copy runs on one thread from start to end, so the thread tells which copy a call is for.
thread_local CopyPulse* current = nullptr;
}  // namespace

CopyPulse::Scope::Scope(CopyPulse& pulse) : outer_(current) { current = &pulse; }

CopyPulse::Scope::~Scope() { current = outer_; }

bool CopyMoved() { return !current || current->Moved(); }

OnSource::OnSource() {
  if (current) current->Away(true);
}

OnSource::~OnSource() {
  if (current) current->Away(false);
}

}  // namespace tv
