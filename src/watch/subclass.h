#pragma once
// Replacing a window's procedure, without Windows: the bookkeeping runs against a thin layer over
// the window calls, so that every failure path can be exercised.
#include <cstdint>
#include <map>
#include <string>

#include "settings/settings.h"
#include "watch/notification.h"

namespace tv {

using WindowId = uintptr_t;
using ProcAddress = uintptr_t;

inline constexpr char kWndProcErrorTitle[] = "WndProc Error";

// The window calls the subclassing uses; the previous procedure lives in the window's
// "OldWndProc" property.
class SubclassLayer {
 public:
  virtual ~SubclassLayer() = default;
  virtual ProcAddress GetOldProc(WindowId window) = 0;  // 0 when the property is absent
  virtual bool SetOldProc(WindowId window, ProcAddress proc) = 0;
  virtual bool RemoveOldProc(WindowId window) = 0;
  // Installs a window procedure; returns the one it replaced, 0 on failure.
  virtual ProcAddress SetWndProc(WindowId window, ProcAddress proc) = 0;
  // An OK box with the error icon.
  virtual void ShowErrorBox(const std::string& text, const std::string& title) = 0;
};

// Upper-case hexadecimal without leading zeros: 300 gives "12C".
std::string HexHandle(uintptr_t value);
std::string SubclassFailureText(WindowId window);  // "Unable to successfully subclass &H..."
std::string UnsubclassedText(WindowId window);     // "Unubclassed &H..."

// Installs the replacement procedure; on any failure the window is left as it was, the box
// titled `title` is shown and the result is false.
bool SubclassWindow(SubclassLayer& layer, WindowId window, ProcAddress replacement,
                    const std::string& title);
// Puts the previous procedure back; false, with nothing changed, when the window is not
// subclassed or its property cannot be removed.
bool UnsubclassWindow(SubclassLayer& layer, WindowId window);

// Which tray window hands its notifications to which target.
class TargetDirectory {
 public:
  // nullptr removes. watched: the folder list and backup folder the notifications are matched
  // against.
  void Set(WindowId window, NotificationTarget* target, const SettingsRecord* watched = nullptr);
  NotificationTarget* Find(WindowId window) const;
  const SettingsRecord* Watched(WindowId window) const;

 private:
  struct Entry {
    NotificationTarget* target;
    const SettingsRecord* watched;
  };
  std::map<WindowId, Entry> targets_;
};

}  // namespace tv
