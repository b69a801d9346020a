/*
 * Each comparison shifts the copy's time back by the medium's offset, then applies Newer, which
 * lets size decide where the medium cannot tell the times apart; CopyDiffers and SameVersion apply
 * it in both directions.
 */
#include "backup/medium/stamp_compare.h"

#include <cstdlib>

namespace tv {

namespace {

// The copy's time as it was written: the medium reads every time back its offset off.
FileStamp AsWritten(FileStamp copy, const MediumTimes& medium) {
  copy.modified -= medium.offset;
  return copy;
}

bool Newer(const FileStamp& source, const FileStamp& copy, const MediumTimes& medium) {
  if (!medium.keepsTimes) return source.size != copy.size;
  int64_t apart = std::llabs(source.modified - copy.modified);
  // Example at 2 s resolution: stamps 3601 s apart are 1 s from an hour, under 2 s, so a copy of
  // the same size is not newer.
  if (medium.fat && source.size == copy.size &&
      std::llabs(apart - kTicksPerHour) < medium.resolution)
    return false;
  // On NTFS the resolution is 1, so this is skipped and the plain time order decides.
  if (medium.resolution > 1 && apart < medium.resolution) return source.size != copy.size;
  return source.modified > copy.modified;
}

}  // namespace

bool CopyIsOutdated(const FileStamp& source, const FileStamp& copy, const MediumTimes& medium) {
  return Newer(source, AsWritten(copy, medium), medium);
}

bool CopyDiffers(const FileStamp& source, const FileStamp& copy, const MediumTimes& medium) {
  FileStamp written = AsWritten(copy, medium);
  return Newer(source, written, medium) || Newer(written, source, medium);
}

bool SameVersion(const FileStamp& a, const FileStamp& b, const MediumTimes& medium) {
  return !CopyDiffers(a, b, medium);
}

bool CopyOutdatedWithoutTimes(const FileStamp& source, const FileStamp& copy,
                              const std::optional<FileStamp>& madeFrom) {
  // A missing record always calls for a new copy.
  return !madeFrom || !(*madeFrom == source) || source.size != copy.size;
}

bool TimeKept(int64_t written, int64_t readBack, const MediumTimes& medium) {
  return !medium.keepsTimes || std::llabs(readBack - medium.offset - written) < medium.resolution;
}

}  // namespace tv
