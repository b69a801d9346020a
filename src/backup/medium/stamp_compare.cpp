#include "backup/medium/stamp_compare.h"

#include <cstdlib>

namespace tv {

bool CopyIsOutdated(const FileStamp& source, const FileStamp& copy, const MediumTimes& medium) {
  if (!medium.keepsTimes) return source.size != copy.size;
  int64_t apart = std::llabs(source.modified - copy.modified);
  if (medium.fat && source.size == copy.size &&
      std::llabs(apart - kTicksPerHour) < medium.resolution)
    return false;
  if (medium.resolution > 1 && apart < medium.resolution) return source.size != copy.size;
  return source.modified > copy.modified;
}

bool CopyDiffers(const FileStamp& source, const FileStamp& copy, const MediumTimes& medium) {
  return CopyIsOutdated(source, copy, medium) || CopyIsOutdated(copy, source, medium);
}

}  // namespace tv
