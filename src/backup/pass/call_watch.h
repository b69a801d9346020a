#pragma once
// The calls a pass makes on the backup folder, each marked while it runs: a share whose server
// stopped answering (not gone, only frozen) holds a call for minutes before the system gives up,
// and the pass must not wait for it. The clock is given so that the decision is tested without
// waiting.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>

namespace tv {

class CallWatch {
 public:
  using Clock = std::chrono::steady_clock;
  explicit CallWatch(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  // Marks one call from its start to the end of its scope.
  class Mark {
   public:
    explicit Mark(CallWatch& watch);
    ~Mark();
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

    // Timed anew from now: the call moved on (a long copy, block by block).
    void Refresh();
    // Not timed while paused: the call waits on something other than the backup folder.
    void Pause();
    void Resume();

   private:
    CallWatch& watch_;
    std::multiset<Clock::time_point>::iterator started_;
    int paused_ = 0;
  };

  // How long the oldest call still running has taken; zero when none runs.
  Clock::duration Longest();
  // True once a call has run for bound or longer: the backup folder no longer answers.
  bool Overdue(Clock::duration bound) { return Longest() >= bound; }
  // From now on the watched calls are refused without reaching the backup folder: the pass that
  // made them was given up, and what it still does must not write there.
  void Refuse() { refused_ = true; }
  bool refused() const { return refused_; }

 private:
  std::function<Clock::time_point()> now_;
  std::mutex mutex_;
  std::multiset<Clock::time_point> running_;
  std::atomic<bool> refused_{false};
};

}  // namespace tv
