/*
 * Checks how a start's argument text becomes a start kind with an optional folder or path, and
 * when a folder given with /a: counts as a full path. It also checks how the argument text is
 * split from the executable name, and which shell-integration values are built from the product
 * name, the program folder and the executable name. Each table-driven test runs every row and
 * streams the row's input with any failure, so a failing row can be told apart.
 */
#include "startup/command_line.h"

#include <gtest/gtest.h>

#include "paths/paths.h"
#include "startup/registration.h"

namespace tv {
namespace {

TEST(CommandLine, RecognisesTheThreeForms) {
  // A row holds the raw argument text, the kind it must parse to, and the folder or path it must
  // yield, which is empty for forms that take none.
  struct Case {
    const char* arguments;
    StartKind kind;
    const char* folder;
  } cases[] = {
      {"", StartKind::Interactive, ""},
      {"/b", StartKind::Logon, ""},
      {"/B", StartKind::Logon, ""},
      {"  /b  ", StartKind::Logon, ""},
      {"/bx", StartKind::Interactive, ""},
      {"/a:C:\\Docs", StartKind::AddFolder, "C:\\Docs"},
      {"/A:D:\\Work", StartKind::AddFolder, "D:\\Work"},
      {"/a:", StartKind::AddFolder, ""},
      {"/a:\xD0\x94\xD0\xBE\xD0\xBA", StartKind::AddFolder, "\xD0\x94\xD0\xBE\xD0\xBA"},
      {"\"/a:C:\\My Docs\"", StartKind::AddFolder, "C:\\My Docs"},
      {"\"/b\"", StartKind::Logon, ""},
      {"/a", StartKind::Interactive, ""},
      {"hello", StartKind::Interactive, ""},
      {"/restore", StartKind::Restore, ""},
      {" /RESTORE ", StartKind::Restore, ""},
      {"/restore:C:\\My Docs\\a.txt", StartKind::Restore, "C:\\My Docs\\a.txt"},
      {"\"/restore:\\\\srv\\share\\x\"", StartKind::Restore, "\\\\srv\\share\\x"},
      {"/restore:", StartKind::Restore, ""},
      {"/restorex", StartKind::Interactive, ""},
      {"/history", StartKind::History, ""},
      {"/verify", StartKind::Verify, ""},
      {" /Verify:FULL ", StartKind::Verify, ""},
      {"/verifyx", StartKind::Interactive, ""},
      {" /History ", StartKind::History, ""},
      {"\"/history\"", StartKind::History, ""},
      {"/history:x", StartKind::Interactive, ""},
      {"/historyx", StartKind::Interactive, ""},
  };
  // The rows show that a switch matches in any case and with blanks or one pair of quotes around
  // it. An extra suffix such as "/bx" or "/historyx" drops back to Interactive. "/a" without a
  // colon is Interactive, but "/a:" with nothing after it is still AddFolder with an empty folder.
  for (const auto& c : cases) {
    StartRequest r = ParseCommandLine(c.arguments);
    EXPECT_EQ(r.kind, c.kind) << c.arguments;
    EXPECT_EQ(r.folder, c.folder) << c.arguments;
  }
}

// The folder of /a: is stored only when it is a full path; blanks and one pair of quotes around
// it are not part of it.
TEST(CommandLine, VerifyFullComparesContents) {
  // Only the ":full" suffix sets compareContents. Any other suffix makes the whole argument
  // unknown, so the kind falls to Interactive rather than Verify.
  EXPECT_FALSE(ParseCommandLine("/verify").compareContents);
  EXPECT_TRUE(ParseCommandLine("/verify:full").compareContents);
  EXPECT_EQ(ParseCommandLine("/verify:half").kind, StartKind::Interactive);
}

TEST(CommandLine, AddFolderTakesAFullPathWithoutBlanksOrQuotesAround) {
  // stored is what IsFullPath says of the folder once it has been trimmed.
  struct Case {
    const char* arguments;
    const char* folder;
    bool stored;
  } cases[] = {
      {"/a:C:\\Docs", "C:\\Docs", true},
      {"/a:  Z:\\Docs  ", "Z:\\Docs", true},
      {"/a:\"Z:\\Docs\"", "Z:\\Docs", true},
      {"/a: \" Z:\\My Docs \" ", "Z:\\My Docs", true},
      {"/a:\"\"Z:\\Docs\"\"", "\"Z:\\Docs\"", false},  // one pair only
      {"/a:\"Z:\\Docs", "\"Z:\\Docs", false},
      {"/a:C:\\", "C:\\", true},
      {"/a:c:/Docs", "c:/Docs", true},
      {"/a:\\\\server\\share\\Docs", "\\\\server\\share\\Docs", true},
      {"/a:\\\\server\\share", "\\\\server\\share", true},
      {"/a:\\\\server", "\\\\server", false},
      {"/a:\\\\?\\C:\\Docs", "\\\\?\\C:\\Docs", false},
      {"/a:C:", "C:", false},
      {"/a:C:src", "C:src", false},
      {"/a:src", "src", false},
      {"/a:.", ".", false},
      {"/a:..\\Docs", "..\\Docs", false},
      {"/a:\\Docs", "\\Docs", false},
      {"/a:", "", false},
      {"/a:   ", "", false},
  };
  // Every row parses as AddFolder, even when its folder is refused, because the full-path check is
  // a separate step from parsing. For example, "/a:  Z:\\Docs  " trims to Z:\Docs and passes,
  // "C:src" is relative to a drive's current folder and fails, and a lone \\server without a share
  // fails.
  for (const auto& c : cases) {
    StartRequest r = ParseCommandLine(c.arguments);
    EXPECT_EQ(r.kind, StartKind::AddFolder) << c.arguments;
    EXPECT_EQ(r.folder, c.folder) << c.arguments;
    EXPECT_EQ(IsFullPath(r.folder), c.stored) << c.arguments;
  }
  // This is the exact message for a refused folder, with the folder in quotes.
  EXPECT_EQ(NotFullPathText("C:src"),
            "\"C:src\" is not a full path (such as C:\\Docs or \\\\server\\share\\Docs). It was "
            "not added to the list of folders to backup.");
}

TEST(CommandLine, ArgumentTextFollowsTheExecutableNameQuotedOrNot) {
  // Blanks inside a quoted executable path do not end it. Blanks inside the arguments are kept,
  // and the blanks between the name and the arguments are dropped.
  EXPECT_EQ(ArgumentText("\"C:\\Program Files\\Tessvale.exe\" /a:C:\\x y"), "/a:C:\\x y");
  EXPECT_EQ(ArgumentText("C:\\Tools\\Tessvale.exe   /b"), "/b");
  EXPECT_EQ(ArgumentText("Tessvale.exe"), "");
  EXPECT_EQ(ArgumentText("\"Tessvale.exe\""), "");
}

TEST(CommandLine, AppPathEndsInOneBackslash) {
  // A backslash is added only when one is not already there, so "C:\\" does not end up with two.
  EXPECT_EQ(MakeAppPath("C:\\Tools"), "C:\\Tools\\");
  EXPECT_EQ(MakeAppPath("C:\\"), "C:\\");
}

TEST(Registration, VerbAndLogonCommandsQuoteTheExecutable) {
  // The arguments are the product name, the program folder ending in a backslash, and the
  // executable name, to which ".exe" is added. The executable is quoted so that the blank in
  // "Program Files" does not split the command. %1 in the verb's command stands for the folder
  // that was chosen.
  auto values = ShellIntegrationValues("Tessvale", "C:\\Program Files\\", "Tessvale");
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].key, "Folder\\Shell\\Tessvale");
  EXPECT_EQ(values[0].data, "&Add to list of folders to backup");
  EXPECT_EQ(values[1].key, "Folder\\Shell\\Tessvale\\command");
  EXPECT_EQ(values[1].data, "\"C:\\Program Files\\Tessvale.exe\" /a:%1");
  EXPECT_EQ(values[2].root, RegistryRoot::LocalMachine);
  EXPECT_EQ(values[2].key, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_EQ(values[2].name, "Tessvale");
  EXPECT_EQ(values[2].data, "\"C:\\Program Files\\Tessvale.exe\" /b");
  // A product name with blanks is used unchanged.
  EXPECT_EQ(ShellIntegrationValues("A B", "C:\\", "x")[2].name, "A B");
}

}  // namespace
}  // namespace tv
