#pragma once
// What a verification does with each copy and version it reads back: the one table of rules,
// apart from the reading.
#include <optional>

#include "backup/file_system.h"
#include "backup/medium/copy_record.h"
#include "backup/medium/medium_times.h"
#include "backup/verify/content_hash.h"

namespace tv {

enum class CopyVerdict {
  Intact,       // it holds what it was made with
  Repair,       // damaged, and its source still holds what it was made from: copied again
  Damaged,      // damaged, and nothing to make it again from: told, and kept
  Missing,      // recorded, but gone from the backup folder: told, made again by the next pass
  RecordHash,   // made before contents were kept: it holds its source's bytes, now recorded
  BackUpAgain,  // its source's content changed under the same date and size: backed up again,
                // the old copy kept as a version
  Unchecked,    // nothing to check it against: no hash, and its source changed or gone
  Unreadable,   // it could not be read
};

struct CopyFacts {
  bool copyThere = true;
  FileStamp copyStamp;
  std::optional<ContentHash> copyContent;  // none: could not be read
  std::optional<RecordedContent> recorded;
  std::optional<FileStamp> source;           // none: gone
  std::optional<ContentHash> sourceContent;  // once read, when NeedsSource asked
  bool compareContents = false;              // sources read too ("Compare contents")
};

// Whether the verdict needs the source's content read first.
bool NeedsSource(const CopyFacts& facts, const MediumTimes& medium);
// The verdict, once the source was read where NeedsSource asked (a source that could not be
// read counts as one that does not hold the bytes).
CopyVerdict DecideCopy(const CopyFacts& facts, const MediumTimes& medium);

// A version has no source: it holds what was recorded, or it is damaged.
CopyVerdict DecideVersion(const std::optional<ContentHash>& recorded,
                          const std::optional<ContentHash>& content);

}  // namespace tv
