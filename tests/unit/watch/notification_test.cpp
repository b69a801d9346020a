#include "watch/notification.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "watch/shell_defs.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string Label(const std::string& folderPart) {
  return "Content of " + folderPart + " has changed. Backing up. Please wait...";
}

constexpr uint32_t kUpdateItem = 0x2000;
constexpr uint32_t kCreate = 0x2;

struct LabelCase {
  const char* name;
  ShellEvent event;
  std::vector<std::string> folders;
  std::vector<std::string> expected;
};

// Test lists name a case by its name, not by the bytes of the record.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class NotificationLabelsTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(NotificationLabelsTest, GivesOneLabelPerMatchingEntry) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(NotificationLabels(c.event, c.folders, "D:\\BackUp"), c.expected);
}

const std::vector<std::string> kDocs = {"C:\\Docs"};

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

TEST(BackUpFolder, InsideTestIgnoresCaseAndTrailingSeparator) {
  EXPECT_TRUE(IsInsideBackUpFolder("c:\\backup\\C\\x", "C:\\BackUp\\"));
  EXPECT_TRUE(IsInsideBackUpFolder("E:\\x", "E:\\"));
  EXPECT_FALSE(IsInsideBackUpFolder("C:\\BackUpX", "C:\\BackUp"));
  EXPECT_FALSE(IsInsideBackUpFolder("C:\\Docs", ""));
}

TEST(ChangedPathLabels, UsesTheParentFolderOncePerMatchingEntry) {
  std::vector<std::string> folders = {"C:\\Docs", "C:\\Docs\\Sub", "C:\\Other"};
  EXPECT_THAT(ChangedPathLabels("C:\\Docs\\Sub\\deep\\a.txt", folders, "D:\\BackUp"),
              ElementsAre(Label("C:\\Docs\\Sub\\deep"), Label("C:\\Docs\\Sub\\deep")));
  EXPECT_THAT(ChangedPathLabels("c:\\docs\\a.txt", folders, "D:\\BackUp"),
              ElementsAre(Label("c:\\docs")));
  // An overflowed folder comes as the folder with a trailing separator.
  EXPECT_THAT(ChangedPathLabels("C:\\Docs\\", folders, "D:\\BackUp"),
              ElementsAre(Label("C:\\Docs")));
  EXPECT_THAT(ChangedPathLabels("C:\\x.txt", {"C:\\"}, "D:\\BackUp"), ElementsAre(Label("C:\\")));
  EXPECT_THAT(ChangedPathLabels("C:\\Music\\a", folders, "D:\\BackUp"), IsEmpty());
  EXPECT_THAT(ChangedPathLabels("", {""}, "D:\\BackUp"), IsEmpty());
}

TEST(ChangedPathLabels, IgnoresTheBackUpFolder) {
  std::vector<std::string> folders = {"C:\\Docs"};
  EXPECT_THAT(ChangedPathLabels("C:\\Docs\\BackUp\\C\\Docs\\a.txt", folders, "C:\\Docs\\BackUp"),
              IsEmpty());
  EXPECT_THAT(ChangedPathLabels("C:\\Docs\\BackUp", folders, "C:\\Docs\\BackUp"), IsEmpty());
  EXPECT_THAT(ChangedPathLabels("C:\\Docs\\a.txt", folders, "C:\\Docs\\BackUp"),
              ElementsAre(Label("C:\\Docs")));
}

TEST(ChangedPathsLabels, OneLabelPerMatchedEntryForABatch) {
  std::vector<std::string> folders = {"C:\\Docs", "C:\\Music", "C:\\Other"};
  std::vector<std::string> batch = {"C:\\Docs\\BackUp\\x", "C:\\Music\\b", "C:\\Docs\\a",
                                    "C:\\Docs\\c", "C:\\Music\\d"};
  EXPECT_THAT(ChangedPathsLabels(batch, folders, "C:\\Docs\\BackUp"),
              ElementsAre(Label("C:\\Docs"), Label("C:\\Music")));
  EXPECT_THAT(ChangedPathsLabels({"C:\\Docs\\BackUp\\x"}, folders, "C:\\Docs\\BackUp"), IsEmpty());
}

// Records the calls in order, and can say whether it is inside a pass.
class RecordingTarget : public NotificationTarget {
 public:
  std::vector<std::string> calls;
  void SetWatchTimer(bool enabled) override { calls.push_back(enabled ? "timer on" : "timer off"); }
  void SetStatusLabel(const std::string& text) override { calls.push_back("label " + text); }
  void BackUpNow() override { calls.push_back("pass"); }
};

TEST(NotificationReceipt, TimerOffLabelAndPassPerLabelThenTimerOn) {
  RecordingTarget target;
  NotificationReceipt(target, {"one", "two"});
  EXPECT_THAT(target.calls, ElementsAre("timer off", "label one", "pass", "timer off", "label two",
                                        "pass", "timer on"));
}

TEST(NotificationReceipt, NoLabelsStillSwitchesTheTimerOn) {
  RecordingTarget target;
  NotificationReceipt(target, {});
  EXPECT_THAT(target.calls, ElementsAre("timer on"));
}

TEST(CutAtNul, CutsAtTheFirstNul) {
  using namespace std::string_literals;
  EXPECT_EQ(CutAtNul("abc"), "abc");
  EXPECT_EQ(CutAtNul("\0abc"s), "");
  EXPECT_EQ(CutAtNul("ab\0c\0"s), "ab");
  EXPECT_EQ(CutAtNul(""), "");
}

}  // namespace
}  // namespace tv
