#pragma once
// Putting a finished temporary copy in its target's place on backup media whose rules differ:
// a USB stick (FAT32, exFAT), an NTFS disk, a share on a NAS. Each refuses other optional steps,
// and none may make a copy fail. The order of the steps, the ways to take when one is refused,
// and what the medium keeps of a file's time live here, apart from the calls that do them.
#include <atomic>
#include <cstdint>

namespace tv {

// The system's code for a file that is not there: MoveTargetAside gives it for a new copy.
inline constexpr uint32_t kNoSuchFile = 2;

// The steps that finish one copy. Each returns 0 or the system's error code.
class CopyPlacement {
 public:
  virtual ~CopyPlacement() = default;
  // Through the still open temporary copy: its modification time and plain attributes in one
  // call, or each on its own.
  virtual uint32_t SetTimeAndAttributes() = 0;
  virtual uint32_t SetTime() = 0;
  virtual uint32_t SetAttributes() = 0;
  // Keeps the copy about to be replaced (as a version), once the new one is complete; a failure
  // leaves the target as it was and fails the copy.
  virtual uint32_t KeepReplaced() = 0;
  // Moves the open copy over the target through its handle.
  virtual uint32_t RenameOpen() = 0;
  virtual void Close() = 0;
  // By name, the copy closed: replaces the target with it.
  virtual uint32_t RenameOverTarget() = 0;
  // Where a medium cannot replace a file by a rename: the old copy is moved out of the way
  // first, and dropped once the new one is in its place.
  virtual uint32_t MoveTargetAside() = 0;
  virtual uint32_t RenameIntoTarget() = 0;  // to a name that is free
  virtual void DropMovedAside() = 0;
  virtual void PutBackMovedAside() = 0;
  // Where a medium renames no file at all (a share under Wine refuses every rename of a file):
  // the complete copy is written over the target in place, then removed.
  virtual uint32_t WriteInPlace() = 0;
  // The copy in place, by name: its attributes, and its time read back and set again.
  virtual uint32_t SetAttributesOfTarget() = 0;
  virtual bool TargetTimeIsRight() = 0;
  virtual uint32_t SetTimeOfTarget() = 0;
};

// The ways a backup folder's medium has refused while a pass copies into it, so that each copy
// after the first goes straight to the way that works. Shared by the pass's copy threads.
class MediumWays {
 public:
  enum Way : unsigned {
    kTimeWithAttributes = 1,  // one call for both through the open copy
    kRenameOpen = 2,          // a rename through the copy's own handle
    kReplaceByRename = 4,     // a rename over an existing file
    kHiddenWhileWriting = 8,  // the temporary copy made with the hidden attribute
    kRenameFiles = 16,        // any rename of a file
  };
  bool MayTry(Way way) const { return !(refused_.load() & way); }
  void Refuse(Way way) { refused_.fetch_or(way); }
  unsigned Refused() const { return refused_.load(); }

 private:
  std::atomic<unsigned> refused_{0};
};

struct Placement {
  uint32_t error = 0;    // the copy could not be put in place; the target is as it was
  bool timeKept = true;  // false: the copy is in place but the medium would not keep its time
};

// Finishes a complete temporary copy and puts it in the target's place, taking the next way
// wherever the medium refuses one. A way is remembered as refused only once another did the
// same job, so a failure that has nothing to do with the medium (a read-only target) does not
// turn a way off for the rest of the pass.
Placement PlaceCopy(CopyPlacement& steps, MediumWays& ways);

}  // namespace tv
