// The backup walk on real files in a temp folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/leave_out/leave_out.h"
#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_walk.h"
#include "backup/temp_tree.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using namespace tv::testing;

constexpr int64_t kTime = 13'300'000'000;  // a fixed moment, in seconds since 1601

class FileWalkTest : public SourceAndBackupTest {
 protected:
  void Put(const std::string& relative, const std::string& text, int64_t time = kTime) {
    WriteText(source + "\\" + relative, text);
    SetModifiedSeconds(source + "\\" + relative, time);
  }
  PassReport Pass(std::vector<std::string> folders = {}) {
    if (folders.empty()) folders = {source};
    return BackupWalk(files, progress).RunTargets(WholeTrees(folders), backup);
  }

  WinFileSystem files;
  NullProgress progress;
};

TEST_F(FileWalkTest, NewUnchangedChangedAndDeletedFiles) {
  Put("a.txt", "one");
  Put("gone.txt", "bye");
  EXPECT_EQ(Pass().filesCopied, 2);
  EXPECT_EQ(ReadText(CopyOf("a.txt")), "one");
  EXPECT_EQ(ModifiedSeconds(CopyOf("a.txt")),
            kTime);  // the copy keeps the source's time

  // Unchanged: the copy is not touched, neither its content nor its time.
  WriteText(CopyOf("a.txt"), "marker");
  SetModifiedSeconds(CopyOf("a.txt"), kTime);
  EXPECT_EQ(Pass().filesCopied, 0);
  EXPECT_EQ(ReadText(CopyOf("a.txt")), "marker");
  EXPECT_EQ(ModifiedSeconds(CopyOf("a.txt")), kTime);

  // Changed one second later: copied again. Deleted: the copy stays.
  Put("a.txt", "two", kTime + 1);
  DeleteFileW(win::ExtendedPath(source + "\\gone.txt").c_str());
  EXPECT_EQ(Pass().filesCopied, 1);
  EXPECT_EQ(ReadText(CopyOf("a.txt")), "two");
  EXPECT_EQ(ModifiedSeconds(CopyOf("a.txt")), kTime + 1);
  EXPECT_EQ(ReadText(CopyOf("gone.txt")), "bye");
  EXPECT_THAT(Names(DestinationFolder(backup, source)), UnorderedElementsAre("a.txt", "gone.txt"));
}

// What the user's files hold is backed up, hidden ones included (a ".git" folder, hidden under
// Wine by its dot, and one with the hidden attribute); system items, the default patterns, a
// pattern of the user's and a document's locked owner file are left out, counted, and no failure.
TEST_F(FileWalkTest, HiddenItemsBackedUpLeftOutItemsCountedNoneAFailure) {
  Put("plain.txt", "p");
  MakeFolders(source + "\\.git\\objects");
  Put(".git\\objects\\pack", "history");
  MakeFolders(source + "\\Secret");
  Put("Secret\\inner.txt", "i");
  AddAttributes(source + "\\Secret", FILE_ATTRIBUTE_HIDDEN);
  Put("hidden.txt", "h");
  AddAttributes(source + "\\hidden.txt", FILE_ATTRIBUTE_HIDDEN);
  Put("system.txt", "s");
  AddAttributes(source + "\\system.txt", FILE_ATTRIBUTE_SYSTEM);
  Put("Thumbs.db", "t");
  Put("desktop.ini", "d");
  AddAttributes(source + "\\desktop.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  MakeFolders(source + "\\app\\node_modules\\lib");
  Put("app\\main.js", "m");
  Put("app\\node_modules\\lib\\x.js", "x");
  Put("report.docx", "the document");
  Put("~$report.docx", "owner");
  // Held open without sharing, as a word processor holds its owner file.
  win::UniqueHandle owner(CreateFileW(win::ExtendedPath(source + "\\~$report.docx").c_str(),
                                      GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
  ASSERT_TRUE(owner);

  std::vector<std::string> patterns = DefaultLeaveOutPatterns();
  patterns.push_back("node_modules\\");
  BackupWalk walk(files, progress);
  walk.SetLeaveOut(LeaveOut(patterns, true, false, {source}));
  PassReport report = walk.RunTargets({{source, true}}, backup);
  EXPECT_TRUE(report.Clean()) << report.failures.size() << " failures, first "
                              << (report.failures.empty() ? "" : report.failures[0].path);
  EXPECT_EQ(report.leftOut, 5);  // system.txt, Thumbs.db, desktop.ini, node_modules, ~$report
  EXPECT_EQ(ReadText(CopyOf("report.docx")), "the document");
  EXPECT_EQ(ReadText(CopyOf(".git\\objects\\pack")), "history");
  EXPECT_EQ(ReadText(CopyOf("Secret\\inner.txt")), "i");
  EXPECT_THAT(
      Names(DestinationFolder(backup, source)),
      UnorderedElementsAre("plain.txt", ".git", "Secret", "hidden.txt", "app", "report.docx"));
  EXPECT_THAT(Names(DestinationFolder(backup, source + "\\app")), ElementsAre("main.js"));

  // Leaving hidden items out too gives back the older behaviour; what is in the backup stays.
  walk.SetLeaveOut(LeaveOut(patterns, true, true, {source}));
  Put("hidden.txt", "changed", kTime + 1);
  report = walk.RunTargets({{source, true}}, backup);
  EXPECT_TRUE(report.Clean());
  EXPECT_EQ(report.leftOut, 8);
  EXPECT_EQ(report.filesCopied, 0);
  EXPECT_EQ(ReadText(CopyOf("hidden.txt")), "h");
}

TEST_F(FileWalkTest, NestedListedFoldersAndSubfolders) {
  MakeFolders(source + "\\Work\\Deep");
  Put("top.txt", "t");
  Put("Work\\w.txt", "w");
  Put("Work\\Deep\\d.txt", "d");
  PassReport summary = Pass({source, source + "\\Work"});
  EXPECT_EQ(summary.filesCopied, 3);
  EXPECT_EQ(summary.folders,
            5);  // src, Work, then Work and Deep found, then Deep again
  EXPECT_EQ(ReadText(CopyOf("Work\\Deep\\d.txt")), "d");
}

TEST_F(FileWalkTest, MissingBackupFolderStoresNothing) {
  Put("a.txt", "one");
  std::string missing = tree.Path("no-such-backup");
  PassReport summary = BackupWalk(files, progress).RunTargets(WholeTrees({source}), missing);
  EXPECT_EQ(summary.filesCopied, 0);
  ASSERT_EQ(summary.failures.size(), 1u);
  EXPECT_EQ(summary.failures[0].kind, FailureKind::BackupFolderMissing);
  EXPECT_FALSE(Exists(missing));
}

TEST_F(FileWalkTest, UnicodeNames) {
  const std::string names[] = {"Отчёт.txt", "日本語のファイル.txt", "emoji 😀 file.txt",
                               "Ελληνικά & more.txt"};
  MakeFolders(source + "\\Папка 文件夹 📁");
  for (const auto& name : names) {
    Put(name, name);
    Put("Папка 文件夹 📁\\" + name, name);
  }
  EXPECT_EQ(Pass().filesCopied, 8);
  for (const auto& name : names) {
    EXPECT_EQ(ReadText(CopyOf(name)), name);
    EXPECT_EQ(ReadText(CopyOf("Папка 文件夹 📁\\" + name)), name);
  }
}

TEST_F(FileWalkTest, NamesEndingInADotOrABlank) {
  // Legal on the disk (and common on Wine's Linux drive); dropping the dot or blank would read or
  // write another file.
  MakeFolders(source + "\\dir.");
  Put("note.", "dot");
  Put("note", "plain");
  Put("dir.\\memo ", "blank");
  EXPECT_EQ(Pass().filesCopied, 3);
  EXPECT_EQ(ReadText(CopyOf("note.")), "dot");
  EXPECT_EQ(ReadText(CopyOf("note")), "plain");
  EXPECT_EQ(ReadText(CopyOf("dir.\\memo ")), "blank");
}

TEST_F(FileWalkTest, PathsLongerThan300Characters) {
  std::string relative;
  for (int level = 0; level < 6; ++level)
    relative += (level ? "\\" : "") + std::string(50, static_cast<char>('a' + level));
  MakeFolders(source + "\\" + relative);
  Put(relative + "\\deep file.txt", "deep");
  ASSERT_GT(CopyOf(relative + "\\deep file.txt").size(), 300u);
  EXPECT_EQ(Pass().filesCopied, 1);
  EXPECT_EQ(ReadText(CopyOf(relative + "\\deep file.txt")), "deep");
}

TEST_F(FileWalkTest, LockedSourceKeepsTheOldCopyAndLeavesNoTemporaryFile) {
  Put("locked.txt", "old");
  Pass();
  Put("locked.txt", "new", kTime + 60);
  {
    win::UniqueHandle lock(CreateFileW(win::ExtendedPath(source + "\\locked.txt").c_str(),
                                       GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    EXPECT_EQ(Pass().failures.size(), 1u);
    EXPECT_EQ(ReadText(CopyOf("locked.txt")), "old");
    EXPECT_THAT(Names(DestinationFolder(backup, source)), ElementsAre("locked.txt"));
  }
  EXPECT_EQ(Pass().filesCopied, 1);  // released: the next pass takes it
  EXPECT_EQ(ReadText(CopyOf("locked.txt")), "new");
}

TEST_F(FileWalkTest, ReadOnlyCopyIsLeftIntactWithNoTemporaryFile) {
  Put("a.txt", "old");
  Pass();
  AddAttributes(CopyOf("a.txt"), FILE_ATTRIBUTE_READONLY);
  Put("a.txt", "new", kTime + 60);
  EXPECT_EQ(Pass().failures.size(), 1u);
  EXPECT_EQ(ReadText(CopyOf("a.txt")), "old");
  EXPECT_THAT(Names(DestinationFolder(backup, source)), ElementsAre("a.txt"));
}

TEST_F(FileWalkTest, ReadOnlySourceGivesAReplaceableCopy) {
  Put("ro.txt", "one");
  AddAttributes(source + "\\ro.txt", FILE_ATTRIBUTE_READONLY);
  Pass();
  SetFileAttributesW(win::ExtendedPath(source + "\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  Put("ro.txt", "two", kTime + 60);
  EXPECT_EQ(Pass().filesCopied, 1);
  EXPECT_EQ(ReadText(CopyOf("ro.txt")), "two");
}

TEST_F(FileWalkTest, BackupFolderInsideASourceIsNotCopiedIntoItself) {
  std::string inner = source + "\\BackUp";
  MakeFolders(inner);
  Put("a.txt", "a");
  for (int pass = 0; pass < 2; ++pass)
    BackupWalk(files, progress).RunTargets(WholeTrees({source}), inner);
  std::string mirror = DestinationFolder(inner, source);
  EXPECT_EQ(ReadText(mirror + "\\a.txt"), "a");
  EXPECT_THAT(Names(mirror),
              ElementsAre("a.txt"));  // no BackUp folder inside its own mirror
}

}  // namespace
}  // namespace tv
