#pragma once
// Change handling without Windows: which notifications start passes, and with what label.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// True when the path is the backup folder or lies inside it (case ignored).
bool IsInsideBackUpFolder(std::string_view path, std::string_view backUpPath);

// The label texts for one notification, in order; each is followed by one backup pass.
// Items inside the backup folder start nothing (the copies a pass makes would start the next).
std::vector<std::string> NotificationLabels(const ShellEvent& event,
                                            const std::vector<std::string>& folderList,
                                            std::string_view backUpPath);

// The same for a change seen by the folder watcher: a changed item's full path. The folder part
// of the label is the item's parent folder.
std::vector<std::string> ChangedPathLabels(std::string_view changedPath,
                                           const std::vector<std::string>& folderList,
                                           std::string_view backUpPath);

// The labels for a batch of changed paths, as FolderWatcher::TakeChanges() gives them: one per
// listed folder that any of the paths matches (in list order, labelled after the first such
// path), so that a burst of writes into one folder costs one pass, not one per file.
std::vector<std::string> ChangedPathsLabels(const std::vector<std::string>& changedPaths,
                                            const std::vector<std::string>& folderList,
                                            std::string_view backUpPath);

// What the change handling needs of the tray monitor window.
class NotificationTarget {
 public:
  virtual ~NotificationTarget() = default;
  virtual void SetWatchTimer(bool enabled) = 0;
  virtual void SetStatusLabel(const std::string& text) = 0;
  // Sets ScheduleCounter to 0 and runs one backup pass (RunBackup's no-nesting rule applies).
  virtual void BackUpNow() = 0;
};

// For each label: watch timer off, label set, counter 0 and a pass; then the watch timer on.
void NotificationReceipt(NotificationTarget& target, const std::vector<std::string>& labels);

}  // namespace tv
