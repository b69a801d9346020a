#include "watch/notification.h"

#include "backup/medium/backup_area.h"
#include "backup/pass/pass_gate.h"
#include "common/text.h"
#include "paths/paths.h"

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

std::vector<std::string> LabelsFor(std::string_view path, std::string_view folderPart,
                                   const std::vector<std::string>& folderList,
                                   std::string_view backUpPath) {
  std::vector<std::string> labels;
  if (path.empty() || BackupAreaRule(backUpPath).Contains(path)) return labels;
  for (const std::string& entry : folderList) {
    if (EntryMatches(entry, path)) labels.push_back(ChangeLabel(folderPart));
  }
  return labels;
}

}  // namespace

bool IsLeftAloneEvent(uint32_t eventId) {
  return eventId == kShcneFreeSpace || eventId == kShcneUpdateImage;
}

std::vector<std::string> NotificationLabels(const ShellEvent& event,
                                            const std::vector<std::string>& folderList,
                                            std::string_view backUpPath) {
  if (IsLeftAloneEvent(event.eventId) || !event.hasItem) return {};
  return LabelsFor(event.path, FolderPartOf(event.path, event.displayName), folderList, backUpPath);
}

ChangePass PlanChangePass(const std::vector<FolderChange>& changes,
                          const std::vector<std::string>& folderList, std::string_view backUpPath) {
  ChangePass pass;
  BackupAreaRule backupArea(backUpPath);
  for (const FolderChange& change : changes) {
    if (change.folder.empty() || backupArea.Contains(change.folder)) continue;
    std::vector<PassTarget> targets;
    bool isListedFolder = false;
    for (const std::string& entry : folderList) {
      if (!EntryMatches(entry, change.folder)) continue;
      bool inside = IsSameOrInside(change.folder, entry);
      isListedFolder = isListedFolder || (inside && IsSameOrInside(entry, change.folder));
      switch (change.kind) {
        case ChangeKind::InFolder:
          targets.push_back({change.folder, false});
          break;
        case ChangeKind::NewFolder:
          targets.push_back({change.folder, true});
          break;
        case ChangeKind::Overflow:
          // The listed folder it lies in, not one that only shares the start of its name.
          if (inside) targets.push_back({entry, true});
          break;
      }
    }
    if (targets.empty()) continue;
    if (pass.label.empty()) {
      // A new folder is a change in its parent's content; a listed folder that appeared is
      // named itself.
      bool parent = change.kind == ChangeKind::NewFolder && !isListedFolder;
      pass.label = ChangeLabel(parent ? ParentOf(change.folder) : change.folder);
    }
    MergeTargets(pass.targets, targets);
  }
  return pass;
}

bool ChangesWatching(const SettingsRecord& before, const SettingsRecord& after) {
  return before.backUpType != after.backUpType || before.folderList != after.folderList ||
         before.backUpPath != after.backUpPath ||
         before.leaveOutPatterns != after.leaveOutPatterns ||
         before.leaveOutSystem != after.leaveOutSystem ||
         before.leaveOutHidden != after.leaveOutHidden;
}

void NotificationReceipt(NotificationTarget& target, const std::vector<std::string>& labels) {
  for (const std::string& label : labels) {
    // Off while the passes run, so the watch tick does not overwrite the label meanwhile.
    target.SetWatchTimer(false);
    target.SetStatusLabel(label);
    target.BackUpChanges(PassRequest::Full());
  }
  target.SetWatchTimer(true);
}

void ChangeReceipt(NotificationTarget& target, const ChangePass& pass) {
  if (!pass.targets.empty()) {
    target.SetWatchTimer(false);
    target.SetStatusLabel(pass.label);
    target.BackUpChanges(PassRequest::Of(pass.targets));
  }
  target.SetWatchTimer(true);
}

}  // namespace tv
