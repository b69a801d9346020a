#include "backup/verify/verify_decision.h"

#include "backup/medium/stamp_compare.h"

namespace tv {

namespace {

bool Damaged(const CopyFacts& facts) { return *facts.copyContent != facts.recorded->hash; }

// The source is as it was when the copy was made: the recorded stamp, exactly (both are the
// source's own).
bool SourceAsRecorded(const CopyFacts& facts) {
  return facts.source && *facts.source == facts.recorded->stamp;
}

// Made before contents were kept: its source must still be the version the copy holds.
bool SourceAsCopied(const CopyFacts& facts, const MediumTimes& medium) {
  return facts.source && SameVersion(*facts.source, facts.copyStamp, medium);
}

}  // namespace

bool NeedsSource(const CopyFacts& facts, const MediumTimes& medium) {
  if (!facts.copyThere || !facts.copyContent) return false;
  if (!facts.recorded) return SourceAsCopied(facts, medium);
  if (Damaged(facts)) return SourceAsRecorded(facts);
  return facts.compareContents && SourceAsRecorded(facts);
}

CopyVerdict DecideCopy(const CopyFacts& facts, const MediumTimes& medium) {
  if (!facts.copyThere) return CopyVerdict::Missing;
  if (!facts.copyContent) return CopyVerdict::Unreadable;
  const std::optional<ContentHash>& source = facts.sourceContent;
  if (!facts.recorded) {
    if (!SourceAsCopied(facts, medium) || !source) return CopyVerdict::Unchecked;
    return source == facts.copyContent ? CopyVerdict::RecordHash : CopyVerdict::BackUpAgain;
  }
  if (Damaged(facts)) {
    bool sourceHoldsIt = SourceAsRecorded(facts) && source == facts.recorded->hash;
    return sourceHoldsIt ? CopyVerdict::Repair : CopyVerdict::Damaged;
  }
  // A source that could not be read (locked) is no news of a change.
  if (facts.compareContents && SourceAsRecorded(facts) && source && *source != facts.recorded->hash)
    return CopyVerdict::BackUpAgain;
  return CopyVerdict::Intact;
}

CopyVerdict DecideVersion(const std::optional<ContentHash>& recorded,
                          const std::optional<ContentHash>& content) {
  if (!content) return CopyVerdict::Unreadable;
  if (!recorded) return CopyVerdict::Unchecked;
  return *recorded == *content ? CopyVerdict::Intact : CopyVerdict::Damaged;
}

}  // namespace tv
