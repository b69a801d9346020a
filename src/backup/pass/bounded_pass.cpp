/*
 * Runs a pass on a thread of its own and returns its report, or what it has told so far once a
 * watched call on the backup folder runs past the bound. DetachableProgress and PassSoFar each
 * guard their state with a mutex, since both the pass's thread and the waiting caller reach them.
 * PassThread gathers them with the end flag, and the thread's shared_ptr copy keeps all of it
 * alive after the caller has returned.
 */
#include "backup/pass/bounded_pass.h"

#include <condition_variable>
#include <exception>
#include <thread>

namespace tv {

void DetachableProgress::SetLabel(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (inner_) inner_->SetLabel(text);
}

void DetachableProgress::HandlePendingEvents() {
  std::lock_guard lock(mutex_);
  if (inner_) inner_->HandlePendingEvents();
}

bool DetachableProgress::StopRequested() {
  std::lock_guard lock(mutex_);
  // Once detached, a stop is always requested, so a pass left running winds down.
  return !inner_ || inner_->StopRequested();
}

void DetachableProgress::Detach() {
  std::lock_guard lock(mutex_);
  inner_ = nullptr;
}

void PassSoFar::Tell(const PassReport& report) {
  std::lock_guard lock(mutex_);
  report_ = report;
}

PassReport PassSoFar::Get() {
  std::lock_guard lock(mutex_);
  return report_;
}

namespace {

// What the pass's thread and its waiter share; the thread keeps it alive when left on its own.
struct PassThread {
  explicit PassThread(ProgressSink& progress) : progress(progress) {}
  DetachableProgress progress;
  PassSoFar soFar;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::optional<PassReport> report;
  std::exception_ptr thrown;
};

}  // namespace

BoundedOutcome RunBounded(BoundedPass pass, ProgressSink& progress,
                          std::shared_ptr<CallWatch> watch, CallWatch::Clock::duration bound,
                          std::chrono::milliseconds slice) {
  auto shared = std::make_shared<PassThread>(progress);
  std::thread thread([shared, pass = std::move(pass)] {
    std::optional<PassReport> report;
    std::exception_ptr thrown;
    try {
      report = pass(shared->progress, shared->soFar);
    } catch (...) {
      thrown = std::current_exception();
    }
    // Results are stored and notified under the mutex, so the waiter sees done only with report or
    // thrown already set.
    std::lock_guard lock(shared->mutex);
    shared->report = std::move(report);
    shared->thrown = thrown;
    shared->done = true;
    shared->ended.notify_all();
  });
  std::unique_lock lock(shared->mutex);
  // Checks the watch once per slice: with a 100 ms slice and a 30 s bound, a stuck call is noticed
  // about 30.1 s after it started.
  while (!shared->ended.wait_for(lock, slice, [&] { return shared->done; })) {
    if (!watch->Overdue(bound)) continue;
    watch->Refuse();
    lock.unlock();
    shared->progress.Detach();
    thread.detach();
    return {shared->soFar.Get(), true};
  }
  lock.unlock();
  thread.join();
  if (shared->thrown) std::rethrow_exception(shared->thrown);
  // When nothing was thrown, the pass returned, so report holds a value.
  return {std::move(*shared->report), false};
}

}  // namespace tv
