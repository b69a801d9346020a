/*
 * Tests the watcher's notification side. It checks which status labels a shell event yields, how a
 * batch of folder changes is planned into one targeted pass, and the order of calls each receipt
 * makes on its target. It also checks which settings edits require watching again, and cutting
 * text at its first NUL. NotificationLabels and PlanChangePass run through decision tables. Each
 * receipt's calls are written out as text by a recording target and compared in order.
 */
#include "watch/notification.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "watch/shell_defs.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The status text expected for a folder part, shared by both tables below.
std::string Label(const std::string& folderPart) {
  return "Content of " + folderPart + " has changed. Backing up. Please wait...";
}

// Codes of ordinary events, outside the free-space and update-image events that are left alone, so
// they yield labels.
constexpr uint32_t kUpdateItem = 0x2000;
constexpr uint32_t kCreate = 0x2;

// A shell event, the listed folders, and the labels expected, one for each entry the event
// matches.
struct LabelCase {
  const char* name;
  ShellEvent event;
  std::vector<std::string> folders;
  std::vector<std::string> expected;
};

// Test lists name a case by its name, not by the bytes of the record.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class NotificationLabelsTest : public ::testing::TestWithParam<LabelCase> {};

// Every case runs with "D:\\BackUp" as the backup folder.
TEST_P(NotificationLabelsTest, GivesOneLabelPerMatchingEntry) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(NotificationLabels(c.event, c.folders, "D:\\BackUp"), c.expected);
}

const std::vector<std::string> kDocs = {"C:\\Docs"};

// An entry matches when the event path starts with it, with case ignored for non-ASCII letters
// too. There is no separator check, so "C:\\Docs2" matches "C:\\Docs". The folder part is the
// event path less the display name's character count plus one. "C:\\Docs\\report.txt" with display
// "report" loses 7, giving "C:\\Docs\\rep". "c:\\docs" with display "docs" loses 5, giving "c:". A
// display name longer than the path keeps the whole path. The backup folder and paths inside it
// match nothing, but "BackUp2" beside it does.
INSTANTIATE_TEST_SUITE_P(
    DecisionTable, NotificationLabelsTest,
    ::testing::Values(
        LabelCase{"Plain",
                  {kUpdateItem, true, "C:\\Docs\\report.txt", "report.txt"},
                  kDocs,
                  {Label("C:\\Docs")}},
        LabelCase{"FreeSpaceLeftAlone", {kShcneFreeSpace, true, "C:\\Docs\\a", "a"}, kDocs, {}},
        LabelCase{"UpdateImageLeftAlone", {kShcneUpdateImage, true, "C:\\Docs\\a", "a"}, kDocs, {}},
        // The whole 32-bit value is compared: other bits set make it an ordinary event.
        LabelCase{"FreeSpaceWithMoreBits",
                  {kShcneFreeSpace | 0x80000000u, true, "C:\\Docs\\a", "a"},
                  kDocs,
                  {Label("C:\\Docs")}},
        LabelCase{"NoItem", {kUpdateItem, false, "C:\\Docs\\a", "a"}, kDocs, {}},
        LabelCase{"EmptyList", {kUpdateItem, true, "C:\\Docs\\a", "a"}, {}, {}},
        LabelCase{"NoFileSystemPath", {kUpdateItem, true, "", "Printers"}, kDocs, {}},
        LabelCase{"CaseIgnoredLabelKeepsShellCase",
                  {kCreate, true, "C:\\DOCS\\a.txt", "a.txt"},
                  kDocs,
                  {Label("C:\\DOCS")}},
        LabelCase{"NonAsciiCaseIgnored",
                  {kCreate, true, "C:\\ДОК\\a", "a"},
                  {"c:\\док"},
                  {Label("C:\\ДОК")}},
        LabelCase{"NoSeparatorCheck",
                  {kCreate, true, "C:\\Docs2\\b.txt", "b.txt"},
                  kDocs,
                  {Label("C:\\Docs2")}},
        LabelCase{"FolderItself", {kUpdateItem, true, "c:\\docs", "docs"}, kDocs, {Label("c:")}},
        LabelCase{"PathShorterThanEntry", {kUpdateItem, true, "C:\\Doc", "Doc"}, kDocs, {}},
        LabelCase{"OtherFolder", {kUpdateItem, true, "C:\\Music\\a", "a"}, kDocs, {}},
        LabelCase{"TwoMatchingEntries",
                  {kCreate, true, "C:\\Docs\\Sub\\x.txt", "x.txt"},
                  {"C:\\Docs", "C:\\Other", "C:\\Docs\\Sub"},
                  {Label("C:\\Docs\\Sub"), Label("C:\\Docs\\Sub")}},
        LabelCase{"DriveRootEntry", {kCreate, true, "C:\\x.txt", "x.txt"}, {"C:\\"}, {Label("C:")}},
        LabelCase{"EmptyDisplayNameTakesOneChar",
                  {kCreate, true, "C:\\Docs\\x", ""},
                  kDocs,
                  {Label("C:\\Docs\\")}},
        LabelCase{"HiddenExtensionTakesLess",
                  {kCreate, true, "C:\\Docs\\report.txt", "report"},
                  kDocs,
                  {Label("C:\\Docs\\rep")}},
        LabelCase{"DisplayNameCountsCharacters",
                  {kCreate, true, "C:\\Docs\\日本.txt", "日本.txt"},
                  kDocs,
                  {Label("C:\\Docs")}},
        // A drive's label is longer than its root path: the whole path stands in.
        LabelCase{"OverlongDisplayName",
                  {kUpdateItem, true, "C:\\", "Local Disk (C:)"},
                  {"C:\\"},
                  {Label("C:\\")}},
        LabelCase{"EmptyEntryMatchesNothing", {kCreate, true, "C:\\Docs\\a", "a"}, {""}, {}},
        LabelCase{
            "InsideBackUpFolder", {kCreate, true, "D:\\BackUp\\C\\Docs\\a", "a"}, {"D:\\"}, {}},
        LabelCase{"BackUpFolderItself", {kCreate, true, "d:\\backup", "backup"}, {"D:\\"}, {}},
        LabelCase{"BesideBackUpFolder",
                  {kCreate, true, "D:\\BackUp2\\a", "a"},
                  {"D:\\"},
                  {Label("D:\\BackUp2")}}),
    [](const auto& info) { return std::string(info.param.name); });

// "folder (tree)" or "folder (files)".
std::vector<std::string> Described(const std::vector<PassTarget>& targets) {
  std::vector<std::string> out;
  for (const auto& t : targets) out.push_back(t.folder + (t.wholeTree ? " (tree)" : " (files)"));
  return out;
}

// Each InFolder change backs up that folder's files. A NewFolder change backs up its tree and is
// labelled by its parent, unless it is itself a listed folder. An Overflow change backs up the
// outermost listed folder containing it. Here entries match whole path parts, so "C:\\Docs2\\x" is
// not under "C:\\Docs". Repeats collapse in first-seen order. A folder inside a planned tree, such
// as "New\\deep", is dropped. Changes in the backup area are skipped.
TEST(PlanChangePass, OneTargetedPassForABatchOfChanges) {
  using K = ChangeKind;
  const std::vector<std::string> docs = {"C:\\Docs", "C:\\Other"};
  struct Case {
    const char* name;
    std::vector<FolderChange> changes;
    std::vector<std::string> folders;
    std::string label;  // the folder part
    std::vector<std::string> targets;
  } cases[] = {
      {"file in a listed folder",
       {{"C:\\Docs", K::InFolder}},
       docs,
       "C:\\Docs",
       {"C:\\Docs (files)"}},
      {"file two levels down",
       {{"C:\\Docs\\a\\b", K::InFolder}},
       docs,
       "C:\\Docs\\a\\b",
       {"C:\\Docs\\a\\b (files)"}},
      {"case ignored, shown as seen",
       {{"c:\\docs\\x", K::InFolder}},
       docs,
       "c:\\docs\\x",
       {"c:\\docs\\x (files)"}},
      {"new folder: its tree, labelled by its parent",
       {{"C:\\Docs\\New", K::NewFolder}},
       docs,
       "C:\\Docs",
       {"C:\\Docs\\New (tree)"}},
      {"overflow: the listed folder, whole",
       {{"C:\\Docs\\a\\b", K::Overflow}},
       docs,
       "C:\\Docs\\a\\b",
       {"C:\\Docs (tree)"}},
      {"a listed folder that appeared is named itself",
       {{"c:\\other", K::NewFolder}},
       docs,
       "c:\\other",
       {"c:\\other (tree)"}},
      {"overflow: not a listed folder that only shares the start of the name",
       {{"C:\\Docs2\\x", K::Overflow}},
       {"C:\\Docs", "C:\\Docs2"},
       "C:\\Docs2\\x",
       {"C:\\Docs2 (tree)"}},
      {"overflow under two nested entries",
       {{"C:\\Docs\\Sub\\x", K::Overflow}},
       {"C:\\Docs\\Sub", "C:\\Docs"},
       "C:\\Docs\\Sub\\x",
       {"C:\\Docs (tree)"}},
      {"a burst: each folder once, the label of the first",
       {{"C:\\Docs\\a", K::InFolder},
        {"C:\\Other", K::InFolder},
        {"C:\\Docs\\a", K::InFolder},
        {"C:\\Docs\\a\\New", K::NewFolder},
        {"C:\\Docs\\a\\New\\deep", K::InFolder}},
       docs,
       "C:\\Docs\\a",
       {"C:\\Docs\\a (files)", "C:\\Other (files)", "C:\\Docs\\a\\New (tree)"}},
      {"drive root entry", {{"C:\\", K::InFolder}}, {"C:\\"}, "C:\\", {"C:\\ (files)"}},
      {"outside the listed folders", {{"C:\\Music", K::InFolder}}, docs, "", {}},
      {"empty entry matches nothing", {{"C:\\Docs", K::InFolder}}, {""}, "", {}},
      {"inside the backup folder",
       {{"C:\\Docs\\BackUp\\C\\Docs", K::InFolder}, {"C:\\Docs\\BackUp", K::NewFolder}},
       docs,
       "",
       {}},
      {"the backup folder's changes are skipped, the rest is not",
       {{"C:\\Docs\\BackUp", K::InFolder}, {"C:\\Docs", K::InFolder}},
       docs,
       "C:\\Docs",
       {"C:\\Docs (files)"}},
  };
  for (const auto& c : cases) {
    // The backup folder lies inside the first listed folder, so its own changes fall under a
    // listed entry.
    ChangePass pass = PlanChangePass(c.changes, c.folders, "C:\\Docs\\BackUp");
    // An empty label means no pass was planned.
    EXPECT_EQ(pass.label, c.label.empty() ? "" : Label(c.label)) << c.name;
    EXPECT_EQ(Described(pass.targets), c.targets) << c.name;
  }
}

// Records the calls in order, and can say whether it is inside a pass.
class RecordingTarget : public NotificationTarget {
 public:
  std::vector<std::string> calls;
  void SetWatchTimer(bool enabled) override { calls.push_back(enabled ? "timer on" : "timer off"); }
  void SetStatusLabel(const std::string& text) override { calls.push_back("label " + text); }
  void BackUpChanges(const PassRequest& request) override {
    calls.push_back(request.full ? "pass" : "pass of " + std::to_string(request.targets.size()));
  }
};

// Each label switches the timer off, shows the label and runs a full pass. The timer comes back on
// only once, after the last label.
TEST(NotificationReceipt, TimerOffLabelAndPassPerLabelThenTimerOn) {
  RecordingTarget target;
  NotificationReceipt(target, {"one", "two"});
  EXPECT_THAT(target.calls, ElementsAre("timer off", "label one", "pass", "timer off", "label two",
                                        "pass", "timer on"));
}

// Even with nothing to report, the timer must end switched on.
TEST(NotificationReceipt, NoLabelsStillSwitchesTheTimerOn) {
  RecordingTarget target;
  NotificationReceipt(target, {});
  EXPECT_THAT(target.calls, ElementsAre("timer on"));
}

// A planned change pass is one targeted pass under its label. An empty plan only switches the
// timer back on.
TEST(ChangeReceipt, OneTargetedPassOrNoneThenTimerOn) {
  RecordingTarget target;
  ChangeReceipt(target, {Label("C:\\Docs"), {{"C:\\Docs", false}, {"C:\\Other", false}}});
  EXPECT_THAT(target.calls,
              ElementsAre("timer off", "label " + Label("C:\\Docs"), "pass of 2", "timer on"));
  RecordingTarget idle;
  ChangeReceipt(idle, {});
  EXPECT_THAT(idle.calls, ElementsAre("timer on"));
}

// The first pass stores the backup folder's id; watches made again for it would miss what
// changes while they are being made.
TEST(ChangesWatching, OnlyWhatTheWatcherWatchesMakesItWatchAgain) {
  // A baseline in Immediately mode. Each case edits one field of a copy and asks whether that edit
  // means the watches must be made again.
  SettingsRecord before;
  before.backUpType = BackupMode::Immediately;
  before.folderList = {"C:\\Docs", "C:\\Music"};
  before.backUpPath = "D:\\BackUp";
  const struct {
    const char* name;
    std::function<void(SettingsRecord&)> change;
    bool watchesAgain;
  } cases[] = {
      {"nothing", [](SettingsRecord&) {}, false},
      {"backup folder's id", [](SettingsRecord& s) { s.backUpMark = {"id", 7, "Label"}; }, false},
      {"period", [](SettingsRecord& s) { s.backUpFreq = 5; }, false},
      {"versions kept", [](SettingsRecord& s) { s.keepVersions = KeepVersions::Off; }, false},
      {"overdue days", [](SettingsRecord& s) { s.overdueDays = 30; }, false},
      {"mode", [](SettingsRecord& s) { s.backUpType = BackupMode::Schedule; }, true},
      {"folder added", [](SettingsRecord& s) { s.folderList.push_back("C:\\Later"); }, true},
      {"folder removed", [](SettingsRecord& s) { s.folderList.pop_back(); }, true},
      {"backup folder", [](SettingsRecord& s) { s.backUpPath = "E:\\BackUp"; }, true},
      {"leave-out patterns", [](SettingsRecord& s) { s.leaveOutPatterns.push_back("*.tmp"); },
       true},
      {"hidden left out", [](SettingsRecord& s) { s.leaveOutHidden = !s.leaveOutHidden; }, true},
      {"system left out", [](SettingsRecord& s) { s.leaveOutSystem = !s.leaveOutSystem; }, true},
  };
  for (const auto& c : cases) {
    SettingsRecord after = before;
    c.change(after);
    EXPECT_EQ(ChangesWatching(before, after), c.watchesAgain) << c.name;
  }
}

// The s suffix builds strings that keep their embedded NULs, which a plain literal read as a
// pointer would lose at the first NUL.
TEST(CutAtNul, CutsAtTheFirstNul) {
  using namespace std::string_literals;
  EXPECT_EQ(CutAtNul("abc"), "abc");
  EXPECT_EQ(CutAtNul("\0abc"s), "");
  EXPECT_EQ(CutAtNul("ab\0c\0"s), "ab");
  EXPECT_EQ(CutAtNul(""), "");
}

}  // namespace
}  // namespace tv
