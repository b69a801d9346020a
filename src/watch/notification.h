#pragma once
// Change handling without Windows: which notifications start passes, and with what label.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backup/pass/pass_gate.h"
#include "backup/pass/pass_target.h"
#include "settings/settings.h"

namespace tv {

inline constexpr uint32_t kShcneUpdateImage = 0x8000;
inline constexpr uint32_t kShcneFreeSpace = 0x40000;

// One shell notification as the handler sees it.
struct ShellEvent {
  uint32_t eventId = 0;
  bool hasItem = false;     // dwItem1 != 0
  std::string path;         // the item's file-system path, empty when it has none
  std::string displayName;  // empty when the shell gives none
};

// The two events whose first item is no identifier list (an image index, drive bits); nothing
// may be asked of the shell about their items.
bool IsLeftAloneEvent(uint32_t eventId);

// The label texts for one notification, in order; each is followed by one backup pass.
// Items inside the backup folder start nothing (the copies a pass makes would start the next).
std::vector<std::string> NotificationLabels(const ShellEvent& event,
                                            const std::vector<std::string>& folderList,
                                            std::string_view backUpPath);

// What the folder watcher saw in one folder.
enum class ChangeKind {
  InFolder,   // an item directly in the folder was written, made or renamed: its files
  NewFolder,  // the folder itself appeared (made, renamed in, or a listed folder back): its tree
  Overflow,   // the watch lost track of what changed in the folder: its listed folder, whole
};

struct FolderChange {
  std::string folder;  // full path
  ChangeKind kind = ChangeKind::InFolder;
  bool operator==(const FolderChange&) const = default;
};

// The one targeted pass for a batch of folder watcher changes, and the label shown before it:
// named after the first change's folder (a new folder's parent, whose content it is).
struct ChangePass {
  std::string label;  // empty when the batch concerns no listed folder
  std::vector<PassTarget> targets;
};

// Changes outside the listed folders, or inside the backup folder, ask for nothing.
ChangePass PlanChangePass(const std::vector<FolderChange>& changes,
                          const std::vector<std::string>& folderList, std::string_view backUpPath);

// Whether a save changes what the folder watcher watches: the mode, the list, the backup folder's
// path or what passes leave out. Only then are the watches made again, since changes made while
// they are being made go unseen; a save that only gives the backup folder its id (as the first
// pass does) or changes the period keeps them.
bool ChangesWatching(const SettingsRecord& before, const SettingsRecord& after);

// What the change handling needs of the tray monitor window.
class NotificationTarget {
 public:
  virtual ~NotificationTarget() = default;
  virtual void SetWatchTimer(bool enabled) = 0;
  virtual void SetStatusLabel(const std::string& text) = 0;
  // The pass a change asks for (full, or over some folders): ScheduleCounter set to 0 and the pass
  // asked of the runner, or remembered while the monitor is paused.
  virtual void BackUpChanges(const PassRequest& request) = 0;
  // The folder watcher starts (again): until WatchesArmed, changes may go unseen.
  virtual void WatchesStarting() {}
  // The folder watcher's watches are in place: from now on every change is seen.
  virtual void WatchesArmed() {}
};

// For each label: watch timer off, label set, counter 0 and a full pass asked for; then the watch
// timer on (once the passes have ended).
void NotificationReceipt(NotificationTarget& target, const std::vector<std::string>& labels);

// The same for the folder watcher's batch: one targeted pass at most, then the watch timer on.
void ChangeReceipt(NotificationTarget& target, const ChangePass& pass);

}  // namespace tv
