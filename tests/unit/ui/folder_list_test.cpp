/*
 * Tests the folder list model: loading sorts without regard to case and selects the first item,
 * adding keeps the same item selected by moving its index, and removing selects the first item.
 * StoreInto replaces a settings record's folder list with the display order. Also covered are the
 * remove question, the full-list limit with its message, and the status text built from a
 * FolderListState.
 */
#include "ui/folder_list.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using Items = std::vector<std::string>;

TEST(FolderListModel, LoadSortsIgnoringCaseAndSelectsTheFirstItem) {
  FolderListModel list({"d:\\work", "C:\\Zeta", "c:\\alpha", "D:\\Work"});
  // "d:\\work" and "D:\\Work" are equal ignoring case and stay in the order they were loaded.
  EXPECT_EQ(list.Items(), (Items{"c:\\alpha", "C:\\Zeta", "d:\\work", "D:\\Work"}));
  EXPECT_EQ(list.Selection(), 0);
  EXPECT_EQ(list.SelectedText(), "c:\\alpha");
}

TEST(FolderListModel, LoadOfAnEmptyListSelectsNothing) {
  FolderListModel list({});
  // -1 means no selection, and the selected text is then empty.
  EXPECT_EQ(list.Selection(), -1);
  EXPECT_EQ(list.SelectedText(), "");
}

TEST(FolderListModel, AddKeepsTheSelectedItemSelected) {
  struct Case {
    Items start;
    int selected;
    std::string added;
    Items items;
    int selection;
  };
  // Adding never creates a selection. The selected index moves up by one when the new item sorts
  // before it, for example "C:\\a" pushes "C:\\d" from 1 to 2. An item equal ignoring case goes
  // after the existing one, and both are kept.
  const Case cases[] = {
      {{}, -1, "C:\\b", {"C:\\b"}, -1},  // empty list: stays unselected
      {{"C:\\b", "C:\\d"}, -1, "C:\\a", {"C:\\a", "C:\\b", "C:\\d"}, -1},
      {{"C:\\b", "C:\\d"}, 1, "C:\\a", {"C:\\a", "C:\\b", "C:\\d"}, 2},  // inserted before it
      {{"C:\\b", "C:\\d"}, 0, "C:\\c", {"C:\\b", "C:\\c", "C:\\d"}, 0},  // inserted after it
      {{"C:\\b", "C:\\d"}, 0, "c:\\B", {"C:\\b", "c:\\B", "C:\\d"}, 0},  // equal: both kept
      {{"C:\\Docs"}, 0, "C:\\Docs\\Sub", {"C:\\Docs", "C:\\Docs\\Sub"}, 0},
  };
  for (const auto& c : cases) {
    FolderListModel list(c.start);
    list.Select(c.selected);
    list.Add(c.added);
    EXPECT_EQ(list.Items(), c.items) << c.added;
    EXPECT_EQ(list.Selection(), c.selection) << c.added;
  }
}

// After a removal the selection goes to index 0, whatever position was removed, or to -1 when the
// list is left empty. With nothing selected, RemoveSelected returns false.
TEST(FolderListModel, RemoveTakesTheSelectedItemAndSelectsTheFirst) {
  struct Case {
    Items start;
    int selected;
    bool removed;
    Items items;
    int selection;
  };
  const Case cases[] = {
      {{"A", "B", "C"}, 1, true, {"A", "C"}, 0},  // the first, not the neighbour
      {{"A", "B", "C"}, 2, true, {"A", "B"}, 0},
      {{"A"}, 0, true, {}, -1},
      {{"A", "B"}, -1, false, {"A", "B"}, -1},  // nothing selected: nothing happens
  };
  for (const auto& c : cases) {
    FolderListModel list(c.start);
    list.Select(c.selected);
    EXPECT_EQ(list.RemoveSelected(), c.removed);
    EXPECT_EQ(list.Items(), c.items);
    EXPECT_EQ(list.Selection(), c.selection);
  }
}

// "a" and "A" are equal ignoring case, so the added "a" lands after the loaded "A". Storing an
// empty list clears what the record held.
TEST(FolderListModel, CloseStoresTheDisplayOrderAndCount) {
  SettingsRecord record;
  record.folderList = {"old"};
  FolderListModel list({"b", "A"});
  list.Add("a");
  list.StoreInto(record);
  EXPECT_EQ(record.folderList, (Items{"A", "a", "b"}));

  FolderListModel empty({"x"});
  empty.RemoveSelected();
  empty.StoreInto(record);
  EXPECT_TRUE(record.folderList.empty());
}

TEST(FolderListModel, RemoveQuestionNamesTheFolder) {
  EXPECT_EQ(RemoveQuestion("C:\\Docs"),
            "Are you sure you want to remove C:\\Docs from the list of folders to backup?");
}

// Repeated entries are accepted, so kMaxFolders - 1 copies of one path fill the list up to one
// short of full.
TEST(FolderListModel, AFullListRefusesMoreWithAClearMessage) {
  FolderListModel list(std::vector<std::string>(kMaxFolders - 1, "C:\\F"));
  EXPECT_FALSE(list.Full());
  list.Add("C:\\Last");
  EXPECT_TRUE(list.Full());
  SettingsRecord record;
  list.StoreInto(record);
  EXPECT_EQ(record.folderList.size(), 32767u);  // still a count the store can hold
  EXPECT_EQ(FolderListFullText("D:\\New"),
            "The list of folders to backup already holds 32767 folders, the most it can keep. "
            "D:\\New was not added. Remove a folder from the list before adding another.");
}

// The first flag asks for a folder to be added and the second for a backup folder to be chosen.
// When the second is false the text depends on the first. With both set, the text gives the path,
// adds "on" and the name when the fourth field is non-empty, and then describes the mode, with the
// period shown only for Schedule.
TEST(FolderListStatusText, SaysWhatIsMissingOrWhereAndWhenTheFoldersGo) {
  struct Case {
    FolderListState state;
    std::string text;
  };
  const Case cases[] = {
      {{false, false, "c:\\BackUp", "", BackupMode::Quick, 60},
       "Nothing is backed up yet: add a folder, then choose a backup folder in Settings."},
      {{false, true, "F:\\Backup", "BACKUP-STICK", BackupMode::Quick, 60},
       "Nothing is backed up yet: add a folder."},
      {{true, false, "c:\\BackUp", "", BackupMode::Immediately, 60},
       "Nothing is backed up yet: c:\\BackUp does not exist; choose a backup folder in Settings."},
      {{true, true, "F:\\Backup", "BACKUP-STICK", BackupMode::Quick, 60},
       "Backup folder: F:\\Backup on BACKUP-STICK. Quick: back up once at logon, then exit."},
      {{true, true, "F:\\Backup", "", BackupMode::Schedule, 15},
       "Backup folder: F:\\Backup. Schedule: back up every 15 minute(s) while logged on."},
      {{true, true, "\\\\server\\share", "", BackupMode::Immediately, 60},
       "Backup folder: \\\\server\\share. Immediately: back up as soon as a folder's content "
       "changes, while logged on."},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderListStatusText(c.state), c.text);
}

}  // namespace
}  // namespace tv
