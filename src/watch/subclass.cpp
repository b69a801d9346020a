/*
 * Subclasses a window through the SubclassLayer calls alone, formats the hex texts for the boxes,
 * and keeps TargetDirectory's map from each window to its target and watched record.
 */
#include "watch/subclass.h"

#include <cstdio>

namespace tv {

// The buffer holds every hex digit of the widest value plus the terminator: 17 chars for an 8-byte
// value, 16 of them digits.
std::string HexHandle(uintptr_t value) {
  char text[2 * sizeof(value) + 1];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string SubclassFailureText(WindowId window) {
  return "Unable to successfully subclass &H" + HexHandle(window);
}

std::string UnsubclassedText(WindowId window) { return "Unubclassed &H" + HexHandle(window); }

bool SubclassWindow(SubclassLayer& layer, WindowId window, ProcAddress replacement,
                    const std::string& title) {
  // The property's presence means some earlier call already subclassed this window.
  if (layer.GetOldProc(window) == 0) {
    ProcAddress previous = layer.SetWndProc(window, replacement);
    if (previous != 0) {
      // A failed property write puts the previous procedure back, because the replacement finds
      // the procedure to pass messages on to only through that property.
      if (layer.SetOldProc(window, previous)) return true;
      layer.SetWndProc(window, previous);
    }
  }
  layer.ShowErrorBox(SubclassFailureText(window), title);
  return false;
}

bool UnsubclassWindow(SubclassLayer& layer, WindowId window) {
  ProcAddress previous = layer.GetOldProc(window);
  if (previous == 0) return false;
  if (!layer.RemoveOldProc(window)) return false;
  return layer.SetWndProc(window, previous) != 0;
}

void TargetDirectory::Set(WindowId window, NotificationTarget* target,
                          const SettingsRecord* watched) {
  // A null target erases the window's entry; otherwise a second Set for the same window replaces
  // both pointers.
  if (target)
    targets_[window] = {target, watched};
  else
    targets_.erase(window);
}

NotificationTarget* TargetDirectory::Find(WindowId window) const {
  auto found = targets_.find(window);
  return found == targets_.end() ? nullptr : found->second.target;
}

const SettingsRecord* TargetDirectory::Watched(WindowId window) const {
  auto found = targets_.find(window);
  return found == targets_.end() ? nullptr : found->second.watched;
}

}  // namespace tv
