#include "watch/shell_notify.h"

namespace tv {

bool ShellNotifyRegistration::Register(WindowId window) {
  if (registration_ != 0) return false;
  rootPidl_ = layer_.DesktopPidl();
  if (rootPidl_ == 0) return false;
  registration_ = layer_.Register(window, rootPidl_);
  if (registration_ != 0) return true;
  // Nothing refers to the list once the shell refused it; keeping it would only leak it.
  layer_.FreePidl(rootPidl_);
  rootPidl_ = 0;
  return false;
}

bool ShellNotifyRegistration::Deregister() {
  if (registration_ == 0) return false;
  if (!layer_.Deregister(registration_)) return false;
  registration_ = 0;
  layer_.FreePidl(rootPidl_);
  rootPidl_ = 0;
  return true;
}

}  // namespace tv
