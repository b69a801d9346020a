#pragma once
// The one registration for shell change notifications, without Windows: the bookkeeping runs
// against a thin layer over the shell calls.
#include <cstdint>

#include "watch/subclass.h"

namespace tv {

using PidlAddress = uintptr_t;

class ShellNotifyLayer {
 public:
  virtual ~ShellNotifyLayer() = default;
  virtual PidlAddress DesktopPidl() = 0;  // a new list owned by the caller, 0 on failure
  // Registers the window for every event below root; the registration id, 0 on failure.
  virtual uint32_t Register(WindowId window, PidlAddress root) = 0;
  virtual bool Deregister(uint32_t registration) = 0;
  virtual void FreePidl(PidlAddress pidl) = 0;
};

// At most one registration at a time. Its root list lives exactly as long as it does.
class ShellNotifyRegistration {
 public:
  explicit ShellNotifyRegistration(ShellNotifyLayer& layer) : layer_(layer) {}
  // True when this call made a registration; false, with a running one kept, otherwise.
  bool Register(WindowId window);
  // True when this call ended a registration; a refusal keeps the registration and its root.
  bool Deregister();

  uint32_t registration() const { return registration_; }

 private:
  ShellNotifyLayer& layer_;
  uint32_t registration_ = 0;
  PidlAddress rootPidl_ = 0;
};

}  // namespace tv
