#pragma once
// Waiting for a backup folder that a pass missed (a drive unplugged, a share switched off): it is
// looked for every few seconds, and at once when a volume arrives, and when it is back one pass
// runs. The looks themselves run elsewhere (a share may not answer for minutes); this only
// decides when to look and what an answer calls for.
#include <chrono>
#include <functional>

namespace tv {

class BackupFolderWait {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // How often the folder is looked for while it is missing: a look costs a few file calls.
  static constexpr std::chrono::seconds kLookEvery{5};
  // How often the look also goes one level below each drive's root, as a pass's search does (a
  // folder moved there); always so after a volume arrived.
  static constexpr std::chrono::seconds kDeepLookEvery{30};

  enum class Look { None, Near, Deep };
  enum class Answer { Nothing, LookAgain, RunPass };

  explicit BackupFolderWait(Clock clock) : clock_(std::move(clock)) {}

  // A pass missed the folder: waiting starts. A pass that reached it ends the wait.
  void PassEnded(bool missedBackupFolder);
  // The settings name another backup folder: the wait for the old one ends.
  void Forget();
  // While waiting, a pass that would start (the schedule, a change, a logon start) is left to
  // the one that runs when the folder is back, instead of missing it again.
  bool Waiting() const { return waiting_; }

  // The timer's tick while waiting: the look to start now, if any.
  Look Tick();
  // A volume arrived (a drive plugged in): the look to start now, if any. Messages that come
  // while a look runs ask for one more look after it, not one each.
  Look VolumeArrived();
  // A look's answer. back: the folder is there and is this backup's. passRunning: a pass runs
  // or waits to, which will tell by its own end whether it reached the folder.
  Answer Looked(bool back, bool passRunning);
  // The look to start after Answer::LookAgain.
  Look NextLook() { return Start(true); }

 private:
  Look Start(bool deep);

  Clock clock_;
  bool waiting_ = false;
  bool looking_ = false;
  bool lookAgain_ = false;  // a volume arrived while a look ran
  std::chrono::steady_clock::time_point lastLook_{}, lastDeepLook_{};
};

}  // namespace tv
