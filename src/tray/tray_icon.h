#pragma once
// Keeps the notification-area icon there while it is wanted: a shell that is not ready yet (at
// logon) is asked again every 2 s for 2 minutes, and a restarted shell gets the icon again.
namespace tv {

inline constexpr unsigned kTrayAddRetryIntervalMs = 2000;
inline constexpr int kTrayAddRetries = 60;  // 2 minutes

// What the keeper needs of the system; the retry timer calls TrayIconKeeper::RetryTick.
class TrayIconShell {
 public:
  virtual ~TrayIconShell() = default;
  // True when the icon is in the notification area afterwards.
  virtual bool AddIcon() = 0;
  virtual void DeleteIcon() = 0;
  virtual void SetRetryTimer(bool enabled) = 0;
  // Every retry failed: the user needs another way to the program.
  virtual void IconLost() = 0;
};

class TrayIconKeeper {
 public:
  explicit TrayIconKeeper(TrayIconShell& shell) : shell_(shell) {}

  // The icon is wanted: added now, or retried until the shell takes it.
  void Show();
  // Not wanted any more: removed, and no retry left running.
  void Hide();
  void RetryTick();
  // The shell started again (its TaskbarCreated message): its icons are gone with the old one.
  void ShellRestarted();

  bool Wanted() const { return wanted_; }
  bool Present() const { return present_; }
  bool Retrying() const { return retriesLeft_ > 0; }

 private:
  void TryAdd();
  void StopRetrying();

  TrayIconShell& shell_;
  bool wanted_ = false;
  bool present_ = false;
  int retriesLeft_ = 0;
};

}  // namespace tv
