#include "watch/notification.h"

#include <algorithm>

#include "backup/backup_paths.h"
#include "common/text.h"

namespace tv {

namespace {

std::string ChangeLabel(std::string_view folderPart) {
  return "Content of " + std::string(folderPart) + " has changed. Backing up. Please wait...";
}

// A prefix test on characters with case ignored and no check of a separator: C:\Docs also
// matches C:\Docs2\b.txt. An empty entry would match every item, so it matches none.
bool EntryMatches(std::string_view entry, std::string_view path) {
  if (entry.empty()) return false;
  return FoldCase(FirstChars(path, CharCount(entry))) == FoldCase(entry);
}

// The item's path less its display name and the separator before it. A display name longer
// than that (a drive's label against C:\) would leave a negative count: the whole path is the
// folder part then.
std::string_view FolderPartOf(std::string_view path, std::string_view displayName) {
  size_t pathChars = CharCount(path);
  size_t cut = CharCount(displayName) + 1;
  if (cut > pathChars) return path;
  return FirstChars(path, pathChars - cut);
}

// The parent folder of a full path; a drive root keeps its backslash (C:\x gives C:\).
std::string_view ParentOf(std::string_view path) {
  size_t slash = path.find_last_of('\\');
  if (slash == std::string_view::npos) return path;
  if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::vector<std::string> LabelsFor(std::string_view path, std::string_view folderPart,
                                   const std::vector<std::string>& folderList,
                                   std::string_view backUpPath) {
  std::vector<std::string> labels;
  if (path.empty() || IsBackupArea(path, backUpPath)) return labels;
  for (const std::string& entry : folderList) {
    if (EntryMatches(entry, path)) labels.push_back(ChangeLabel(folderPart));
  }
  return labels;
}

}  // namespace

bool IsLeftAloneEvent(uint32_t eventId) {
  return eventId == kShcneFreeSpace || eventId == kShcneUpdateImage;
}

bool IsInsideBackUpFolder(std::string_view path, std::string_view backUpPath) {
  while (!backUpPath.empty() && backUpPath.back() == '\\') backUpPath.remove_suffix(1);
  if (backUpPath.empty()) return false;
  std::string folded = FoldCase(path);
  std::string base = FoldCase(backUpPath);
  if (folded == base) return true;
  return folded.size() > base.size() && folded.compare(0, base.size(), base) == 0 &&
         folded[base.size()] == '\\';
}

std::vector<std::string> NotificationLabels(const ShellEvent& event,
                                            const std::vector<std::string>& folderList,
                                            std::string_view backUpPath) {
  if (IsLeftAloneEvent(event.eventId) || !event.hasItem) return {};
  return LabelsFor(event.path, FolderPartOf(event.path, event.displayName), folderList, backUpPath);
}

std::vector<std::string> ChangedPathLabels(std::string_view changedPath,
                                           const std::vector<std::string>& folderList,
                                           std::string_view backUpPath) {
  return LabelsFor(changedPath, ParentOf(changedPath), folderList, backUpPath);
}

std::vector<std::string> ChangedPathsLabels(const std::vector<std::string>& changedPaths,
                                            const std::vector<std::string>& folderList,
                                            std::string_view backUpPath) {
  std::vector<std::string> labels;
  for (const std::string& entry : folderList) {
    auto first = std::find_if(changedPaths.begin(), changedPaths.end(), [&](const auto& path) {
      return !IsBackupArea(path, backUpPath) && EntryMatches(entry, path);
    });
    if (first != changedPaths.end()) labels.push_back(ChangeLabel(ParentOf(*first)));
  }
  return labels;
}

void NotificationReceipt(NotificationTarget& target, const std::vector<std::string>& labels) {
  for (const std::string& label : labels) {
    // Off while the passes run, so the watch tick does not overwrite the label meanwhile.
    target.SetWatchTimer(false);
    target.SetStatusLabel(label);
    target.BackUpNow();
  }
  target.SetWatchTimer(true);
}

}  // namespace tv
