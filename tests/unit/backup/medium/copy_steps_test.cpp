/*
 * Tests PlaceCopy, which moves a finished copy into its target through a sequence of steps on a
 * CopyPlacement, falling back to the next way whenever the medium refuses one. It also records
 * each refused way in a MediumWays, so the next copy skips it. FakeMedium logs every step by name
 * and answers kRefused for the names in `refuses`. It tracks three things: whether the copy landed
 * (inPlace), whether its time is right (timeRight), and whether the old target sits moved aside
 * (oldAside). Each table case runs two copies against one MediumWays, so the second step list
 * shows what the remembered refusals drop. The time is checked after Close and set on the target
 * when it reads wrong.
 */
#include "backup/medium/copy_steps.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace tv {
namespace {

constexpr uint32_t kRefused = 31;  // what a medium answers for a step it does not do

// A medium that refuses the named steps, and may lose a copy's time when it is closed (as exFAT
// did) or keep no time at all. Records every step taken.
class FakeMedium : public CopyPlacement {
 public:
  // Step names answered with kRefused. Every other step answers 0.
  std::set<std::string> refuses;
  // When set, Close resets timeRight. PlaceCopy then finds TargetTimeIsRight false and has to call
  // SetTimeOfTarget.
  bool losesTimeOnClose = false;
  // When set, the time steps succeed but never make timeRight true, so the check after placing
  // keeps answering false.
  bool keepsNoTime = false;
  // When false, MoveTargetAside answers kNoSuchFile after logging the step and leaves oldAside
  // unset.
  bool targetExists = true;
  std::vector<std::string> steps;
  // The state the tests assert on. inPlace is set by any placing step that succeeds, and timeRight
  // by a time step that succeeds. oldAside holds from a successful MoveTargetAside until
  // DropMovedAside or PutBackMovedAside; the table expects it false after every copy.
  bool inPlace = false, timeRight = false, oldAside = false;

  uint32_t SetTimeAndAttributes() override { return Time("SetTimeAndAttributes"); }
  uint32_t SetTime() override { return Time("SetTime"); }
  uint32_t SetAttributes() override { return Step("SetAttributes"); }
  uint32_t KeepReplaced() override { return Step("KeepReplaced"); }
  uint32_t RenameOpen() override { return Place("RenameOpen"); }
  // Close never fails. It is the only step besides the two after MoveTargetAside that cannot be
  // refused.
  void Close() override {
    steps.push_back("Close");
    if (losesTimeOnClose) timeRight = false;
  }
  uint32_t RenameOverTarget() override { return Place("RenameOverTarget"); }
  uint32_t MoveTargetAside() override {
    // The refusal is checked before the target's existence, so a refused move answers kRefused
    // even when no target exists.
    if (uint32_t refused = Step("MoveTargetAside")) return refused;
    if (!targetExists) return kNoSuchFile;
    oldAside = true;
    return 0;
  }
  uint32_t RenameIntoTarget() override { return Place("RenameIntoTarget"); }
  void DropMovedAside() override {
    steps.push_back("DropMovedAside");
    oldAside = false;
  }
  void PutBackMovedAside() override {
    steps.push_back("PutBackMovedAside");
    oldAside = false;
  }
  uint32_t WriteInPlace() override { return Place("WriteInPlace"); }
  uint32_t SetAttributesOfTarget() override { return Step("SetAttributesOfTarget"); }
  // The check is logged, so the expected lists show each time PlaceCopy checks the target's time.
  // With losesTimeOnClose it appears twice: before and after SetTimeOfTarget.
  bool TargetTimeIsRight() override {
    steps.push_back("TargetTimeIsRight");
    return timeRight;
  }
  uint32_t SetTimeOfTarget() override { return Time("SetTimeOfTarget"); }

 private:
  // Logs the step and answers kRefused if its name is in `refuses`, else 0.
  uint32_t Step(const std::string& name) {
    steps.push_back(name);
    return refuses.count(name) ? kRefused : 0;
  }
  // A time step that succeeds makes the time right, unless the medium keeps no time.
  uint32_t Time(const std::string& name) {
    uint32_t error = Step(name);
    if (!error && !keepsNoTime) timeRight = true;
    return error;
  }
  // A placing step that succeeds marks the copy as in place.
  uint32_t Place(const std::string& name) {
    uint32_t error = Step(name);
    if (!error) inPlace = true;
    return error;
  }
};

using Steps = std::vector<std::string>;

// Each case lists both copies' steps and, as a bitmask of MediumWays flags, the ways remembered
// after the first. For "no rename of an open file", RenameOpen is refused once; the second copy
// goes straight from KeepReplaced to Close and RenameOverTarget.
TEST(PlaceCopy, EachRefusedStepGivesWayToTheNextAndIsRememberedForTheNextCopy) {
  struct Case {
    const char* medium;
    std::set<std::string> refuses;
    bool losesTimeOnClose;
    Steps first;       // the steps of the first copy
    unsigned refused;  // the ways remembered as refused after it
    Steps second;      // the steps of the next copy
  } cases[] = {
      {"takes every step",
       {},
       false,
       {"SetTimeAndAttributes", "KeepReplaced", "RenameOpen", "Close", "TargetTimeIsRight"},
       0,
       {"SetTimeAndAttributes", "KeepReplaced", "RenameOpen", "Close", "TargetTimeIsRight"}},
      {"no time and attributes in one call",
       {"SetTimeAndAttributes"},
       false,
       {"SetTimeAndAttributes", "SetTime", "SetAttributes", "KeepReplaced", "RenameOpen", "Close",
        "TargetTimeIsRight"},
       MediumWays::kTimeWithAttributes,
       {"SetTime", "SetAttributes", "KeepReplaced", "RenameOpen", "Close", "TargetTimeIsRight"}},
      {"no attributes through the handle",
       {"SetTimeAndAttributes", "SetAttributes"},
       false,
       {"SetTimeAndAttributes", "SetTime", "SetAttributes", "KeepReplaced", "RenameOpen", "Close",
        "SetAttributesOfTarget", "TargetTimeIsRight"},
       MediumWays::kTimeWithAttributes,
       {"SetTime", "SetAttributes", "KeepReplaced", "RenameOpen", "Close", "SetAttributesOfTarget",
        "TargetTimeIsRight"}},
      {"no rename of an open file",
       {"RenameOpen"},
       false,
       {"SetTimeAndAttributes", "KeepReplaced", "RenameOpen", "Close", "RenameOverTarget",
        "TargetTimeIsRight"},
       MediumWays::kRenameOpen,
       {"SetTimeAndAttributes", "KeepReplaced", "Close", "RenameOverTarget", "TargetTimeIsRight"}},
      {"no rename over an existing file",
       {"RenameOpen", "RenameOverTarget"},
       false,
       {"SetTimeAndAttributes", "KeepReplaced", "RenameOpen", "Close", "RenameOverTarget",
        "MoveTargetAside", "RenameIntoTarget", "DropMovedAside", "TargetTimeIsRight"},
       MediumWays::kRenameOpen | MediumWays::kReplaceByRename,
       {"SetTimeAndAttributes", "KeepReplaced", "Close", "MoveTargetAside", "RenameIntoTarget",
        "DropMovedAside", "TargetTimeIsRight"}},
      {"no rename of any file (a share under Wine)",
       {"RenameOpen", "RenameOverTarget", "MoveTargetAside", "RenameIntoTarget"},
       false,
       {"SetTimeAndAttributes", "KeepReplaced", "RenameOpen", "Close", "RenameOverTarget",
        "MoveTargetAside", "WriteInPlace", "TargetTimeIsRight"},
       MediumWays::kRenameOpen | MediumWays::kRenameFiles,
       {"SetTimeAndAttributes", "KeepReplaced", "Close", "WriteInPlace", "TargetTimeIsRight"}},
      {"time lost when the copy is closed",
       {},
       true,
       {"SetTimeAndAttributes", "KeepReplaced", "RenameOpen", "Close", "TargetTimeIsRight",
        "SetTimeOfTarget", "TargetTimeIsRight"},
       0,
       {"SetTimeAndAttributes", "KeepReplaced", "RenameOpen", "Close", "TargetTimeIsRight",
        "SetTimeOfTarget", "TargetTimeIsRight"}},
      {"no time through the handle at all",
       {"SetTimeAndAttributes", "SetTime"},
       false,
       {"SetTimeAndAttributes", "SetTime", "SetAttributes", "KeepReplaced", "RenameOpen", "Close",
        "TargetTimeIsRight", "SetTimeOfTarget", "TargetTimeIsRight"},
       0,  // nothing else set the time through the handle: the one call is not blamed
       {"SetTimeAndAttributes", "SetTime", "SetAttributes", "KeepReplaced", "RenameOpen", "Close",
        "TargetTimeIsRight", "SetTimeOfTarget", "TargetTimeIsRight"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medium);
    // Declared outside the inner loop so the refusals learnt on the first copy carry into the
    // second. Each copy gets a fresh FakeMedium.
    MediumWays ways;
    for (const Steps* expected : {&c.first, &c.second}) {
      FakeMedium medium;
      medium.refuses = c.refuses;
      medium.losesTimeOnClose = c.losesTimeOnClose;
      Placement placed = PlaceCopy(medium, ways);
      EXPECT_EQ(placed.error, 0u);
      EXPECT_TRUE(placed.timeKept);
      EXPECT_TRUE(medium.inPlace);
      EXPECT_TRUE(medium.timeRight);
      EXPECT_FALSE(medium.oldAside);
      EXPECT_EQ(medium.steps, *expected);
      // Checked after both copies. All refusals must therefore be remembered during the first
      // copy, and the second adds none.
      EXPECT_EQ(ways.Refused(), c.refused);
    }
  }
}

// With both rename ways remembered as refused and no target present, MoveTargetAside's kNoSuchFile
// is no failure. The copy is renamed into the target, and no DropMovedAside follows because
// nothing was moved aside.
TEST(PlaceCopy, ANewCopyOnAMediumWithoutReplaceNeedsNothingMovedAside) {
  MediumWays ways;
  ways.Refuse(MediumWays::kReplaceByRename);
  ways.Refuse(MediumWays::kRenameOpen);
  FakeMedium medium;
  medium.targetExists = false;
  EXPECT_EQ(PlaceCopy(medium, ways).error, 0u);
  EXPECT_EQ(medium.steps, (Steps{"SetTimeAndAttributes", "KeepReplaced", "Close", "MoveTargetAside",
                                 "RenameIntoTarget", "TargetTimeIsRight"}));
}

// Every placing way is refused, but MoveTargetAside succeeds, so the old target is put back before
// WriteInPlace is tried. The error is the last step's kRefused, and no time check follows a failed
// placement.
TEST(PlaceCopy, ACopyThatCannotBePlacedPutsTheOldOneBackAndBlamesNoWay) {
  MediumWays ways;
  FakeMedium medium;
  medium.refuses = {"RenameOpen", "RenameOverTarget", "RenameIntoTarget", "WriteInPlace"};
  Placement placed = PlaceCopy(medium, ways);
  EXPECT_EQ(placed.error, kRefused);
  EXPECT_FALSE(medium.inPlace);
  EXPECT_EQ(medium.steps, (Steps{"SetTimeAndAttributes", "KeepReplaced", "RenameOpen", "Close",
                                 "RenameOverTarget", "MoveTargetAside", "RenameIntoTarget",
                                 "PutBackMovedAside", "WriteInPlace"}));
  EXPECT_EQ(ways.Refused(), 0u);  // a target that takes no copy at all says nothing of the medium
}

// A refused KeepReplaced ends the copy after Close, before any placing step, and the error is
// passed on.
TEST(PlaceCopy, ACopyWhoseOldOneCannotBeKeptLeavesTheTargetAsItWas) {
  MediumWays ways;
  FakeMedium medium;
  medium.refuses = {"KeepReplaced"};
  EXPECT_EQ(PlaceCopy(medium, ways).error, kRefused);
  EXPECT_FALSE(medium.inPlace);
  EXPECT_EQ(medium.steps, (Steps{"SetTimeAndAttributes", "KeepReplaced", "Close"}));
}

// When the medium keeps no time, placing still succeeds with error 0. Only timeKept reports that
// the time could not be kept.
TEST(PlaceCopy, AMediumThatKeepsNoTimeIsToldAndTheCopyStaysInPlace) {
  MediumWays ways;
  FakeMedium medium;
  medium.keepsNoTime = true;
  Placement placed = PlaceCopy(medium, ways);
  EXPECT_EQ(placed.error, 0u);
  EXPECT_TRUE(medium.inPlace);
  EXPECT_FALSE(placed.timeKept);
}

}  // namespace
}  // namespace tv
