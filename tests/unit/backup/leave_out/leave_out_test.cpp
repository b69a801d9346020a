/*
 * Checks the leave-out rules that decide which paths a backup pass skips. A table of single
 * patterns is matched against paths with two listed folders, one on a drive and one on a network
 * share. Separate tests cover the program's own temporary copies, the system and hidden attribute
 * switches, the default list, and which patterns LeaveOutPatternProblem rejects. A last test
 * checks that rejected patterns in a list are passed over while the rest still apply.
 */
#include "backup/leave_out/leave_out.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// These name the isFolder argument so that each table row reads as words rather than a bare true
// or false.
constexpr bool kFolder = true;
constexpr bool kFile = false;

// One table row: a single pattern, a path, whether that path is a folder, and whether the rules
// must leave it out.
struct MatchCase {
  std::string pattern;
  std::string path;
  bool isFolder;
  bool leftOut;
};

class LeaveOutMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(LeaveOutMatch, PatternAgainstPath) {
  const MatchCase& c = GetParam();
  // The pattern must be usable before its match is judged, so a row with a rejected pattern fails
  // here rather than with a misleading match result.
  ASSERT_EQ(LeaveOutPatternProblem(c.pattern), "") << c.pattern;
  // Both attribute switches are off, so only the pattern and the built-in rule for temporary
  // copies decide. The two listed folders are what a leading "\" anchors to, and they are what the
  // "Docs" rows protect from their own name.
  LeaveOut rules({c.pattern}, false, false, {"C:\\Docs", "\\\\nas\\share\\work"});
  EXPECT_EQ(rules.LeavesOut(c.path, c.isFolder), c.leftOut)
      << c.pattern << " against " << c.path << (c.isFolder ? " (folder)" : " (file)");
}

// Rows are grouped under headings by the kind of pattern they exercise. Each row is one case,
// reported with its pattern, path and kind when it fails.
INSTANTIATE_TEST_SUITE_P(
    Table, LeaveOutMatch,
    ::testing::Values(
        // A name anywhere, case ignored.
        MatchCase{"Thumbs.db", "C:\\Docs\\Pics\\thumbs.DB", kFile, true},
        MatchCase{"Thumbs.db", "C:\\Docs\\Pics\\Thumbs.db.txt", kFile, false},
        MatchCase{"Thumbs.db", "C:\\Docs\\Thumbs.db\\a.txt", kFile, true},  // below a folder of it
        MatchCase{"~$*", "C:\\Docs\\~$report.docx", kFile, true},
        MatchCase{"~$*", "C:\\Docs\\report~$.docx", kFile, false},
        MatchCase{"*.tmp", "C:\\Docs\\report.tmp", kFile, true},
        MatchCase{"*.tmp", "C:\\Docs\\report.tmp.docx", kFile, false},
        MatchCase{"*.tmp", "C:\\Docs\\.tmp", kFile, true},
        // "*" stays within a name; "?" is one character, a letter beyond ASCII too.
        MatchCase{"a*b", "C:\\Docs\\a\\b", kFile, false},
        MatchCase{"a*b", "C:\\Docs\\axxb", kFile, true},
        MatchCase{"a*b*c", "C:\\Docs\\abxbxc", kFile, true},
        MatchCase{"a*b*c", "C:\\Docs\\abxbx", kFile, false},
        MatchCase{"r?port.doc", "C:\\Docs\\report.doc", kFile, true},
        MatchCase{"r?port.doc", "C:\\Docs\\rport.doc", kFile, false},
        MatchCase{"r?port.doc", "C:\\Docs\\R\xC3\xA9PORT.doc", kFile, true},  // "Ré" 2 bytes
        MatchCase{"????", "C:\\Docs\\abc", kFile, false},
        MatchCase{"\xC3\x89t\xC3\xA9.txt", "C:\\Docs\\\xC3\xA9T\xC3\x89.TXT", kFile, true},
        // Names with dots and spaces.
        MatchCase{"my notes.*", "C:\\Docs\\My Notes.2024.txt", kFile, true},
        MatchCase{"System Volume Information\\", "D:\\System Volume Information", kFolder, true},
        MatchCase{"archive.tar.gz", "C:\\Docs\\archive.tar.gz", kFile, true},
        MatchCase{"archive.tar.gz", "C:\\Docs\\archive.tar", kFile, false},
        // A trailing "\" takes folders only, and everything in them.
        MatchCase{"node_modules\\", "C:\\Docs\\app\\node_modules", kFolder, true},
        MatchCase{"node_modules\\", "C:\\Docs\\app\\node_modules", kFile, false},
        MatchCase{"node_modules\\", "C:\\Docs\\app\\node_modules\\x\\y.js", kFile, true},
        MatchCase{"node_modules", "C:\\Docs\\app\\node_modules", kFile, true},
        // A listed folder is never left out by its own name, nor a folder above it.
        MatchCase{"Docs", "C:\\Docs", kFolder, false},
        MatchCase{"Docs", "C:\\Docs\\a.txt", kFile, false},
        MatchCase{"Docs", "C:\\Docs\\Docs", kFolder, true},
        // Anchored to a drive: that path and everything below, nothing beside it.
        MatchCase{"C:\\Docs\\Build\\", "c:\\docs\\BUILD", kFolder, true},
        MatchCase{"C:\\Docs\\Build\\", "C:\\Docs\\Build", kFile, false},
        MatchCase{"C:\\Docs\\Build\\", "C:\\Docs\\Build\\obj\\a.o", kFile, true},
        MatchCase{"C:\\Docs\\Build\\", "C:\\Docs\\Build2", kFolder, false},
        MatchCase{"C:\\Docs\\Build\\", "C:\\Docs\\x\\Build", kFolder, false},
        MatchCase{"C:\\Docs\\Build\\", "D:\\Docs\\Build", kFolder, false},
        MatchCase{"C:\\Docs\\*.bak", "C:\\Docs\\old.bak", kFile, true},
        MatchCase{"C:\\Docs\\*.bak", "C:\\Docs\\sub\\old.bak", kFile, false},
        MatchCase{"C:\\Docs\\report.docx", "C:\\Docs\\report.docx", kFile, true},
        // Anchored to a network path.
        MatchCase{"\\\\nas\\share\\cache\\", "\\\\NAS\\share\\cache\\x.bin", kFile, true},
        MatchCase{"\\\\nas\\share\\cache\\", "\\\\nas\\share\\cache", kFolder, true},
        MatchCase{"\\\\nas\\share\\cache\\", "\\\\nas\\other\\cache", kFolder, false},
        MatchCase{"\\\\nas\\share\\cache\\", "\\\\nas2\\share\\cache", kFolder, false},
        MatchCase{"\\\\nas\\share\\cache\\", "C:\\nas\\share\\cache", kFolder, false},
        // A leading "\" anchors to each listed folder.
        MatchCase{"\\Build\\", "C:\\Docs\\Build", kFolder, true},
        MatchCase{"\\Build\\", "C:\\Docs\\Build\\x.o", kFile, true},
        MatchCase{"\\Build\\", "C:\\Docs\\app\\Build", kFolder, false},
        MatchCase{"\\Build\\", "C:\\Other\\Build", kFolder, false},
        MatchCase{"\\tmp", "\\\\nas\\share\\work\\TMP", kFile, true},
        // "/" in a path is read as "\".
        MatchCase{"C:\\Docs\\Build\\", "C:/Docs/Build/a", kFile, true}));

// With no patterns, only names of the program's temporary-copy form are left out, in either naming
// and in any case. A bare "~tv.tmp" with nothing between the parts is kept, and so is the same
// name on a folder. A "~$" name is kept too, so it is left out only through a pattern such as the
// one in the table.
TEST(LeaveOut, OwnTemporaryCopiesAlwaysLeftOutEvenWithNoPatterns) {
  LeaveOut none({}, false, false);
  EXPECT_TRUE(none.LeavesOut("C:\\Docs\\~tv1a2c-3f.tmp", kFile));
  EXPECT_TRUE(none.LeavesOut("C:\\Docs\\~TVpc-12-1a2c-3f.TMP", kFile));  // another naming
  EXPECT_FALSE(none.LeavesOut("C:\\Docs\\~tv.tmp", kFile));
  EXPECT_FALSE(none.LeavesOut("C:\\Docs\\~tv1a2c-3f.tmp", kFolder));
  EXPECT_FALSE(none.LeavesOut("C:\\Docs\\~$report.docx", kFile));
}

// Fields are in this order: the two switches as the constructor takes them (system, then hidden),
// then the two attributes, then the result. Checked row by row, a path is left out exactly when a
// switch is on and its attribute is set. The ".git" name alone does not count as hidden: with the
// hidden switch on and no hidden attribute, it is kept.
TEST(LeaveOut, AttributeSwitches) {
  struct Case {
    bool leaveOutSystem, leaveOutHidden, hidden, system, leftOut;
  };
  for (const Case& c : std::vector<Case>{{true, false, false, false, false},
                                         {true, false, true, false, false},
                                         {true, false, false, true, true},
                                         {true, false, true, true, true},
                                         {false, false, true, true, false},
                                         {false, true, true, false, true},
                                         {false, true, false, true, false},
                                         {true, true, true, false, true}}) {
    LeaveOut rules({}, c.leaveOutSystem, c.leaveOutHidden);
    // LeavesOut takes hidden before system, the reverse of the constructor's order, so the two
    // pairs must not be swapped when rows are added.
    EXPECT_EQ(rules.LeavesOut("C:\\Docs\\.git", kFolder, c.hidden, c.system), c.leftOut)
        << c.leaveOutSystem << c.leaveOutHidden << c.hidden << c.system;
  }
}

// The default patterns and switches are checked against typical clutter that must go and documents
// that must stay.
TEST(LeaveOut, DefaultsLeaveOutTheNoiseAndKeepTheDocuments) {
  LeaveOut rules(DefaultLeaveOutPatterns(), kDefaultLeaveOutSystem, kDefaultLeaveOutHidden);
  for (auto [path, isFolder] :
       std::vector<std::pair<std::string, bool>>{{"C:\\Docs\\~$report.docx", kFile},
                                                 {"C:\\Docs\\Pics\\Thumbs.db", kFile},
                                                 {"C:\\Docs\\desktop.ini", kFile},
                                                 {"D:\\$RECYCLE.BIN", kFolder},
                                                 {"D:\\System Volume Information", kFolder},
                                                 {"C:\\Docs\\~tv1-2.tmp", kFile}})
    EXPECT_TRUE(rules.LeavesOut(path, isFolder)) << path;
  // "report.tmp" is kept, so the defaults have no "*.tmp" pattern. A file named "$RECYCLE.BIN" is
  // kept while a folder of that name is left out, so the defaults take that name as a folder only.
  // ".git" is kept because no attributes are passed here.
  for (auto [path, isFolder] :
       std::vector<std::pair<std::string, bool>>{{"C:\\Docs\\report.docx", kFile},
                                                 {"C:\\Docs\\report.tmp", kFile},
                                                 {"C:\\Docs\\.git", kFolder},
                                                 {"C:\\Docs\\$RECYCLE.BIN", kFile}})
    EXPECT_FALSE(rules.LeavesOut(path, isFolder)) << path;
}

// An empty string from LeaveOutPatternProblem means the pattern is usable. Rejected here are blank
// text, patterns that are only wildcards, a lone "\", a share without a name, "/" and the
// characters | < ", a drive with no "\" after it, a colon elsewhere, doubled "\" or "..", a
// relative path with an inner "\", and paths starting "\\?\" or "\\.\".
TEST(LeaveOut, PatternProblems) {
  struct Case {
    std::string pattern;
    bool usable;
  };
  for (const Case& c : std::vector<Case>{{"", false},
                                         {"   ", false},
                                         {"*", false},
                                         {"**\\", false},
                                         {"\\", false},
                                         {"\\\\", false},
                                         {"\\\\\\share", false},
                                         {"a/b", false},
                                         {"a|b", false},
                                         {"a<b", false},
                                         {"a\"b", false},
                                         {"C:", false},
                                         {"C:Docs", false},
                                         {"1:\\x", false},
                                         {"a:b", false},
                                         {"C:\\Docs\\\\x", false},
                                         {"C:\\Docs\\..\\x", false},
                                         {"Build\\obj\\", false},
                                         {"\\\\?\\C:\\Temp\\", false},
                                         {"\\\\.\\C:\\Temp\\", false},
                                         {"*.tmp", true},
                                         {" *.tmp ", true},
                                         {"~$*", true},
                                         {"$RECYCLE.BIN\\", true},
                                         {"C:\\", true},
                                         {"C:\\Docs\\Build\\", true},
                                         {"\\\\nas\\share\\cache\\", true},
                                         {"\\Build\\", true},
                                         {"a*b?c", true},
                                         {"My Notes.v2.txt", true}}) {
    // The usable list also shows that surrounding spaces, a drive root, a share path and names
    // with "$", "~" and dots are accepted.
    std::string problem = LeaveOutPatternProblem(c.pattern);
    EXPECT_EQ(problem.empty(), c.usable) << "'" << c.pattern << "': " << problem;
    if (!c.usable) {
      // Every message for a rejected pattern ends in a full stop, so it can be shown as a
      // sentence.
      EXPECT_EQ(problem.back(), '.') << problem;
    }
  }
}

// If the "*" were applied, report.docx would be left out. Only "Thumbs.db" takes effect, and it
// still matches without regard to case.
TEST(LeaveOut, UnusablePatternsFromAHandEditedListArePassedOver) {
  LeaveOut rules({"*", "C:", "a/b", "Thumbs.db"}, false, false);
  EXPECT_FALSE(rules.LeavesOut("C:\\Docs\\report.docx", kFile));
  EXPECT_TRUE(rules.LeavesOut("C:\\Docs\\thumbs.db", kFile));
}

}  // namespace
}  // namespace tv
