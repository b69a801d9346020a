#pragma once
// The folder list window's rules, kept apart from the list control that shows them.
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace tv {

// The folders in display order (alphabetical, case ignored, equal items side by side) and the
// one selected item, if any.
class FolderListModel {
 public:
  // Load: every entry in its sorted place; the first item is selected when there is one.
  explicit FolderListModel(const std::vector<std::string>& folders);

  const std::vector<std::string>& Items() const { return items_; }
  int Selection() const { return selection_; }  // -1 when nothing is selected
  void Select(int index);
  // The selected item's text; empty with no selection.
  std::string SelectedText() const;

  // Puts the folder in its sorted place, after equal items; the selected item stays selected
  // and a folder added to an empty list stays unselected. Returns the new item's index.
  int Add(std::string folder);
  // True when the list holds as many folders as can be stored: Add must not be offered.
  bool Full() const { return items_.size() >= kMaxFolders; }
  // Removes the selected item; the first remaining item becomes selected. False when nothing
  // was selected.
  bool RemoveSelected();

  // Close: FolderList and FolderCount from the display order.
  void StoreInto(SettingsRecord& record) const;

 private:
  std::vector<std::string> items_;
  int selection_ = -1;
};

// The question asked before a folder leaves the list.
std::string RemoveQuestion(std::string_view folder);

// The message that refuses a folder (named, or chosen later when empty) to a full list.
std::string FolderListFullText(std::string_view folder);

// The message that tells that the store refused the settings: the ones saved before stay in use.
std::string SettingsNotSavedText();

}  // namespace tv
