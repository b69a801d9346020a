/*
 * Keeps the tray icon present while it is wanted. Show and ShellRestarted try to add it at once,
 * and when that fails they arm the shell's retry timer for kTrayAddRetries attempts, which
 * RetryTick uses up. When the attempts run out, IconLost is reported. Hide and a successful add
 * both stop the retrying.
 */
#include "tray/tray_icon.h"

namespace tv {

void TrayIconKeeper::Show() {
  wanted_ = true;
  if (!present_) TryAdd();
}

void TrayIconKeeper::Hide() {
  wanted_ = false;
  StopRetrying();
  shell_.DeleteIcon();  // harmless when the icon is not there
  present_ = false;
}

void TrayIconKeeper::RetryTick() {
  if (!Retrying()) return;
  if (!wanted_ || present_) {
    StopRetrying();
    return;
  }
  if (shell_.AddIcon()) {
    present_ = true;
    StopRetrying();
    return;
  }
  if (--retriesLeft_ == 0) {
    shell_.SetRetryTimer(false);
    shell_.IconLost();
  }
}

void TrayIconKeeper::ShellRestarted() {
  present_ = false;
  if (!wanted_) return;
  StopRetrying();  // a new shell earns a new round of retries
  TryAdd();
}

void TrayIconKeeper::TryAdd() {
  if (shell_.AddIcon()) {
    present_ = true;
    StopRetrying();
    return;
  }
  // While already retrying, the remaining count is kept rather than restarted.
  if (Retrying()) return;
  retriesLeft_ = kTrayAddRetries;
  shell_.SetRetryTimer(true);
}

void TrayIconKeeper::StopRetrying() {
  if (!Retrying()) return;
  retriesLeft_ = 0;
  shell_.SetRetryTimer(false);
}

}  // namespace tv
