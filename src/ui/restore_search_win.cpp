// The Restore window's search: files named like a part of a name or a pattern, over the whole
// backup.
#include <windows.h>

#include <algorithm>

#include "common/text.h"
#include "platform/win/text_win.h"
#include "ui/restore_files_win.h"
#include "ui/ui_ids.h"

namespace tv {

namespace {

constexpr size_t kMostResults = 5000;   // search results shown
constexpr size_t kMarkedResults = 200;  // search results whose sources are looked at

}  // namespace

void RestoreFiles::Search() {
  if (!index_) return;
  std::string query = win::GetText(Item_(IDC_RESTORE_FIND));
  if (TrimBlanks(query).empty()) return ShowFolder(folder_);
  ShowFound(query);
}

void RestoreFiles::ShowFound(const std::string& query) {
  std::vector<IndexId> found = index_->Find(query, kMostResults + 1);
  bool more = found.size() > kMostResults;
  if (more) found.pop_back();
  searching_ = true;
  query_ = query;
  items_.clear();
  for (IndexId id : found) items_.push_back({false, id});
  std::string place = "Files named like \"" + std::string(TrimBlanks(query)) +
                      "\": " + Counted(found.size(), "file", "files") +
                      (more ? " (the first ones)" : "") +
                      (confirming_ ? " so far; checking the backup folder..." : "");
  win::SetText(Item_(IDC_RESTORE_PLACE), place);
  FillItems();
  FillTimes();
  if (!items_.empty()) SelectItem(items_.front());
  std::vector<IndexId> folders;
  for (size_t i = 0; i < std::min(found.size(), kMarkedResults); ++i)
    folders.push_back(index_->FileAt(found[i]).folder);
  MarkSources(folders);
}

}  // namespace tv
