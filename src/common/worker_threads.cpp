/*
 * Starts threads up to count (at least one) and stops at the first refusal. Only a refusal of the
 * very first thread reaches the caller.
 */
#include "common/worker_threads.h"

#include <algorithm>
#include <system_error>

namespace tv {

void StartWorkers(std::vector<std::thread>& workers, size_t count,
                  const std::function<void()>& work) {
  for (size_t i = 0; i < std::max<size_t>(count, 1); ++i) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      if (workers.empty()) throw;
      return;
    }
  }
}

}  // namespace tv
