/*
 * An atomic flag, so any thread may set and read it.
 */
#include "backup/pass_stop.h"

#include <atomic>

namespace tv {

namespace {
std::atomic<bool> stopRequested{false};
}

void RequestPassStop() { stopRequested = true; }
bool PassStopRequested() { return stopRequested; }

}  // namespace tv
