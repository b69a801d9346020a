#pragma once
// The one rule for whether a copy holds its source's version, for passes and restores alike.
#include <optional>

#include "backup/file_system.h"
#include "backup/medium/medium_times.h"

namespace tv {

// True when the source's version must be copied over an existing copy. Times are compared as
// finely as the backup's medium keeps them (1 tick on NTFS, 2 s on FAT), the copy's as it was
// written where the medium reads every time back an offset off; on a coarser one, times
// it cannot tell apart leave the size to decide, and on one that keeps no times the size alone
// decides. On FAT, which keeps local time, a copy exactly an hour off with the source's size is
// the same version seen across a change of daylight saving time. A source older than its copy is
// left alone.
bool CopyIsOutdated(const FileStamp& source, const FileStamp& copy, const MediumTimes& medium);
// The same in either direction: with the replaced copy kept as a version, a source whose time
// went back (restored from an archive, or once dated in the future) is copied too.
bool CopyDiffers(const FileStamp& source, const FileStamp& copy, const MediumTimes& medium);
// Whether two stamps tell the same version, as finely as the medium keeps times: a restore
// finds a file already as chosen by this. b is the one on the backup medium.
bool SameVersion(const FileStamp& a, const FileStamp& b, const MediumTimes& medium);
// On a medium that keeps no times, where the copy's time says nothing: the copy must be made
// again unless it was made from the source's very stamp (as the copy record holds it; none when
// not known) and has its size. So a same-size edit is never missed.
bool CopyOutdatedWithoutTimes(const FileStamp& source, const FileStamp& copy,
                              const std::optional<FileStamp>& madeFrom);
// Whether a time set on the medium reads back as that time, as the medium keeps times (its
// rounding and its offset).
bool TimeKept(int64_t written, int64_t readBack, const MediumTimes& medium);

}  // namespace tv
