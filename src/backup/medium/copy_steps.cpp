#include "backup/medium/copy_steps.h"

namespace tv {

namespace {

// Time and attributes on the open copy; true when its time was set.
bool SetTimeAndAttributes(CopyPlacement& steps, MediumWays& ways, bool& attributesSet) {
  bool tryBoth = ways.MayTry(MediumWays::kTimeWithAttributes);
  if (tryBoth && steps.SetTimeAndAttributes() == 0) return attributesSet = true;
  bool timeSet = steps.SetTime() == 0;
  attributesSet = steps.SetAttributes() == 0;
  if (tryBoth && timeSet) ways.Refuse(MediumWays::kTimeWithAttributes);
  return timeSet;
}

// Where a rename over the old copy is refused: the old copy is moved aside, the new one takes
// its name, and the old one is dropped; any failure puts the old one back.
uint32_t ReplaceInTwoSteps(CopyPlacement& steps) {
  uint32_t aside = steps.MoveTargetAside();
  if (aside != 0 && aside != kNoSuchFile) return aside;
  if (uint32_t error = steps.RenameIntoTarget()) {
    if (aside == 0) steps.PutBackMovedAside();
    return error;
  }
  if (aside == 0) steps.DropMovedAside();
  return 0;
}

uint32_t RenameClosedCopy(CopyPlacement& steps, MediumWays& ways) {
  if (!ways.MayTry(MediumWays::kReplaceByRename)) return ReplaceInTwoSteps(steps);
  uint32_t error = steps.RenameOverTarget();
  if (error == 0) return 0;
  if (ReplaceInTwoSteps(steps) != 0) return error;
  ways.Refuse(MediumWays::kReplaceByRename);
  return 0;
}

// The last way, not atomic: taken only where no rename of a file works, as xcopy writes.
uint32_t PutClosedCopy(CopyPlacement& steps, MediumWays& ways) {
  if (!ways.MayTry(MediumWays::kRenameFiles)) return steps.WriteInPlace();
  uint32_t error = RenameClosedCopy(steps, ways);
  if (error == 0 || steps.WriteInPlace() != 0) return error;
  ways.Refuse(MediumWays::kRenameFiles);
  return 0;
}

}  // namespace

Placement PlaceCopy(CopyPlacement& steps, MediumWays& ways) {
  bool attributesSet = false;
  SetTimeAndAttributes(steps, ways, attributesSet);

  Placement placement;
  if ((placement.error = steps.KeepReplaced())) {
    steps.Close();
    return placement;
  }
  bool tryOpen = ways.MayTry(MediumWays::kRenameOpen);
  bool placed = tryOpen && steps.RenameOpen() == 0;
  steps.Close();
  if (!placed) {
    placement.error = PutClosedCopy(steps, ways);
    if (placement.error) return placement;
    if (tryOpen) ways.Refuse(MediumWays::kRenameOpen);
  }

  // Some media set a file's time when it is closed or moved: what is in place is what counts.
  if (!attributesSet) steps.SetAttributesOfTarget();
  if (!steps.TargetTimeIsRight()) {
    steps.SetTimeOfTarget();
    placement.timeKept = steps.TargetTimeIsRight();
  }
  return placement;
}

}  // namespace tv
