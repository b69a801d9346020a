#pragma once
// Starting the worker threads of a pool.
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace tv {

// Starts `count` threads (at least one) running work. Where the system refuses a thread (its
// memory is short), the pool goes on with those already started; when it refuses the first,
// std::system_error is thrown with nothing started, and the caller works without the pool.
void StartWorkers(std::vector<std::thread>& workers, size_t count,
                  const std::function<void()>& work);

}  // namespace tv
