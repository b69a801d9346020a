#pragma once
// Lets a frequent step (a pass's report of the folder it enters, once per folder) run at most once
// per interval: under Wine each message posted and each repaint costs a trip to the server.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "backup/pass/pass_stop.h"
#include "backup/progress_sink.h"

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

// The progress of a pass running on a worker thread: the label is kept on that thread and handed
// on (posted to the window thread) at most once per interval, and only when it changed since the
// last hand-over. Used from the worker only; the stop request may be made from any thread.
class PostedProgress : public ProgressSink {
 public:
  using Post = std::function<void(std::string label)>;
  PostedProgress(Post post, const PassStop& stop, std::chrono::milliseconds interval,
                 ProgressThrottle::Clock clock = &std::chrono::steady_clock::now)
      : post_(std::move(post)), stop_(stop), throttle_(interval, std::move(clock)) {}

  void SetLabel(std::string_view text) override;
  void HandlePendingEvents() override;
  bool StopRequested() override { return stop_.Requested(); }

 private:
  Post post_;
  const PassStop& stop_;
  ProgressThrottle throttle_;
  std::string label_;
  bool changed_ = false;
};

}  // namespace tv
