#pragma once
// The one rule for whether a copy holds its source's version, for passes and restores alike.
#include "backup/file_system.h"
#include "backup/medium/medium_times.h"

namespace tv {

// True when the source's version must be copied over an existing copy. Times are compared as
// finely as the backup's medium keeps them (1 tick on NTFS, 2 s on FAT); on a coarser one, times
// it cannot tell apart leave the size to decide, and on one that keeps no times the size alone
// decides. On FAT, which keeps local time, a copy exactly an hour off with the source's size is
// the same version seen across a change of daylight saving time. A source older than its copy is
// left alone.
bool CopyIsOutdated(const FileStamp& source, const FileStamp& copy, const MediumTimes& medium);
// The same in either direction: with the replaced copy kept as a version, a source whose time
// went back (restored from an archive, or once dated in the future) is copied too.
bool CopyDiffers(const FileStamp& source, const FileStamp& copy, const MediumTimes& medium);

}  // namespace tv
