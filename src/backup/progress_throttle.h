#pragma once
// Lets a frequent step (a pass's repaint and yield, once per folder) run at most once per interval:
// under Wine each repaint and each look at the message queue costs a trip to the server.
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace tv {

class ProgressThrottle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit ProgressThrottle(std::chrono::milliseconds interval,
                            Clock clock = &std::chrono::steady_clock::now)
      : interval_(interval), clock_(std::move(clock)) {}

  // True on the first call, then once at least the interval has passed since the last true.
  bool Due();

 private:
  std::chrono::milliseconds interval_;
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace tv
