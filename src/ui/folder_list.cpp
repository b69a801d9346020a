/*
 * Keeps the dialog's folder list sorted without regard to case, with one selected row or -1 for
 * none. It writes the list back to the settings capped at kMaxFolders and builds the dialog's
 * message texts. Adding shifts the selection's index so it stays on the same folder; removing
 * selects the first row.
 */
#include "ui/folder_list.h"

#include <algorithm>

#include "common/text.h"

namespace tv {

FolderListModel::FolderListModel(const std::vector<std::string>& folders) {
  for (const auto& folder : folders) Add(folder);
  if (!items_.empty()) selection_ = 0;
}

void FolderListModel::Select(int index) {
  // Any index out of range, -1 included, clears the selection.
  selection_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
}

std::string FolderListModel::SelectedText() const {
  return selection_ < 0 ? std::string() : items_[selection_];
}

int FolderListModel::Add(std::string folder) {
  // upper_bound places a folder after any that equal it ignoring case, so duplicates are kept in
  // the order they were added.
  auto place = std::upper_bound(
      items_.begin(), items_.end(), folder,
      [](const std::string& a, const std::string& b) { return CompareIgnoringCase(a, b) < 0; });
  int index = static_cast<int>(place - items_.begin());
  items_.insert(place, std::move(folder));
  // Example: with a and c listed and c selected at 1, adding B inserts at 1 and the selection
  // moves to 2, still on c.
  if (selection_ >= index) ++selection_;
  return index;
}

bool FolderListModel::RemoveSelected() {
  if (selection_ < 0) return false;
  items_.erase(items_.begin() + selection_);
  selection_ = items_.empty() ? -1 : 0;
  return true;
}

void FolderListModel::StoreInto(SettingsRecord& record) const {
  // FolderCount is a 16-bit value in the store; a longer list keeps only what it can count.
  size_t count = std::min<size_t>(items_.size(), kMaxFolders);
  record.folderList.assign(items_.begin(), items_.begin() + count);
}

std::string RemoveQuestion(std::string_view folder) {
  return "Are you sure you want to remove " + std::string(folder) +
         " from the list of folders to backup?";
}

std::string FolderListFullText(std::string_view folder) {
  std::string text = "The list of folders to backup already holds " + std::to_string(kMaxFolders) +
                     " folders, the most it can keep.";
  // An empty folder name leaves out the sentence about what was not added.
  if (!folder.empty()) text.append(" ").append(folder).append(" was not added.");
  return text + " Remove a folder from the list before adding another.";
}

std::string SettingsNotSavedText() {
  return "The settings could not be saved in the registry. The settings saved before stay in use.";
}

}  // namespace tv
