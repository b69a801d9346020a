/*
 * Wraps the file system, copy record store and shelf so calls that may hang on the backup folder
 * run under a CallWatch mark. Once the watch refuses, such calls are answered with a fixed refusal
 * instead of being made. WatchedFileSystem marks only paths at or inside backupFolder_ and lets
 * other paths through unmarked, while the record store and shelf mark every call. A copy is timed
 * stretch by stretch through a MarkPulse rather than as one call.
 */
#include "backup/pass/watched_calls.h"

#include "backup/copy_pulse.h"
#include "paths/paths.h"

namespace tv {

namespace {

// Runs call marked on watch, or gives refused without making it once the watch refuses.
template <typename Call, typename Result>
Result Marked(CallWatch& watch, Call call, Result refused) {
  // The refusal check comes before the mark, so once refused no call reaches the inner object.
  if (watch.refused()) return refused;
  // The mark lives until call() returns, so the watch times just that span.
  CallWatch::Mark mark(watch);
  return call();
}

// The same for calls that give none when refused.
template <typename Call>
auto MarkedOrNone(CallWatch& watch, Call call) -> decltype(call()) {
  // For calls returning an optional, refused means std::nullopt.
  if (watch.refused()) return std::nullopt;
  CallWatch::Mark mark(watch);
  return call();
}

// The refusal every FsResult call gives: Failed, with kCallTimedOut as its code.
const FsResult kRefused{FsOutcome::Failed, kCallTimedOut};

// A copy's pulse on its mark: each stretch of the copy on the backup folder is timed on its own.
class MarkPulse : public CopyPulse {
 public:
  MarkPulse(CallWatch& watch, CallWatch::Mark& mark) : watch_(watch), mark_(mark) {}
  // The mark is refreshed at each step the copy reports, and the copy is told to go on only while
  // the watch has not refused.
  bool Moved() override {
    mark_.Refresh();
    return !watch_.refused();
  }
  // Away pauses the mark and its end resumes it, so stretches the copy spends away are not timed.
  void Away(bool away) override { away ? mark_.Pause() : mark_.Resume(); }

 private:
  CallWatch& watch_;
  CallWatch::Mark& mark_;
};

}  // namespace

bool WatchedFileSystem::Watched(const std::string& path) const {
  // A path counts as watched when it is the backup folder or lies inside it.
  return IsSameOrInside(path, backupFolder_);
}

template <typename Call, typename Result>
Result WatchedFileSystem::Run(const std::string& path, Call call, Result refused) {
  // Unwatched paths run directly, even after the watch has refused.
  if (!Watched(path)) return call();
  return Marked(watch_, call, refused);
}

// A whole file's copy is timed by its pulse, not as one call: a large file onto a slow stick or
// share takes longer than the bound while the backup folder answers all along, and its time on
// the source is not the backup folder's.
template <typename Call>
FsResult WatchedFileSystem::RunCopy(const std::string& target, Call call) {
  if (!Watched(target)) return call();
  // A refused watch gives kRefused without starting the copy.
  if (watch_.refused()) return kRefused;
  CallWatch::Mark mark(watch_);
  MarkPulse pulse(watch_, mark);
  // The scope hands pulse to the copy for the call. The locals end in reverse order, scope first,
  // so pulse and mark outlive every use.
  CopyPulse::Scope scope(pulse);
  return call();
}

uint32_t WatchedFileSystem::List(const std::string& folder, std::vector<FolderEntry>& entries) {
  return Run(
      folder, [&] { return inner_.List(folder, entries); }, kCallTimedOut);
}

FsResult WatchedFileSystem::CreateFolder(const std::string& path) {
  return Run(
      path, [&] { return inner_.CreateFolder(path); }, kRefused);
}

FsResult WatchedFileSystem::CopyFileAtomically(const std::string& source, const std::string& target,
                                               const std::string& versionFolder) {
  return RunCopy(target, [&] { return inner_.CopyFileAtomically(source, target, versionFolder); });
}

FsResult WatchedFileSystem::CopyFileKeepingContent(const std::string& source,
                                                   const std::string& target,
                                                   const std::string& versionFolder,
                                                   const std::optional<ContentHash>& replaced,
                                                   std::optional<ContentHash>& content) {
  return RunCopy(target, [&] {
    return inner_.CopyFileKeepingContent(source, target, versionFolder, replaced, content);
  });
}

FsResult WatchedFileSystem::CopyFileChecked(const std::string& source, const std::string& target,
                                            const std::string& versionFolder,
                                            const ContentHash& expected,
                                            const std::string& damagedTarget, bool& damaged) {
  return RunCopy(target, [&] {
    return inner_.CopyFileChecked(source, target, versionFolder, expected, damagedTarget, damaged);
  });
}

FolderIdentity WatchedFileSystem::Identify(const std::string& path) {
  // Identify's refusal is a FolderIdentity with only error set, to kCallTimedOut.
  FolderIdentity refused;
  refused.error = kCallTimedOut;
  return Run(
      path, [&] { return inner_.Identify(path); }, refused);
}

MediumTimes WatchedFileSystem::LearnTimes(const std::string& backupFolder) {
  // Marked whatever folder is passed, without a Watched check; a refusal gives a default
  // MediumTimes.
  return Marked(
      watch_, [&] { return inner_.LearnTimes(backupFolder); }, MediumTimes{});
}

void WatchedFileSystem::FinishCopies() {
  // FinishCopies returns nothing, so the lambda returns true to give Marked a result type. The
  // result is dropped, and a refusal just skips the call.
  Marked(
      watch_,
      [&] {
        inner_.FinishCopies();
        return true;
      },
      false);
}

std::optional<std::string> WatchedFileSystem::RemoveAbandonedTemporary(
    const std::string& path, const TemporaryWriter& writer) {
  auto remove = [&] { return inner_.RemoveAbandonedTemporary(path, writer); };
  // Only a watched path is marked, and a refusal gives std::nullopt.
  return Watched(path) ? MarkedOrNone(watch_, remove) : remove();
}

FsResult WatchedFileSystem::KeepOnlyAsVersion(const std::string& path,
                                              const std::string& versionFolder) {
  return Run(
      path, [&] { return inner_.KeepOnlyAsVersion(path, versionFolder); }, kRefused);
}

std::optional<std::string> WatchedRecordStore::Load(const CopyRecordScope& scope) {
  // Record store calls are marked with no path check. A refused Load or ReadMarker gives
  // std::nullopt, and a refused Save, Forget or WriteMarker gives false.
  return MarkedOrNone(watch_, [&] { return inner_.Load(scope); });
}

bool WatchedRecordStore::Save(const CopyRecordScope& scope, std::string_view bytes) {
  return Marked(
      watch_, [&] { return inner_.Save(scope, bytes); }, false);
}

bool WatchedRecordStore::Forget(const CopyRecordScope& scope) {
  return Marked(
      watch_, [&] { return inner_.Forget(scope); }, false);
}

std::optional<std::string> WatchedRecordStore::ReadMarker(const std::string& backupFolder) {
  return MarkedOrNone(watch_, [&] { return inner_.ReadMarker(backupFolder); });
}

bool WatchedRecordStore::WriteMarker(const std::string& backupFolder, std::string_view passId) {
  return Marked(
      watch_, [&] { return inner_.WriteMarker(backupFolder, passId); }, false);
}

uint32_t WatchedShelf::List(const std::string& folder, std::vector<FolderEntry>& entries) {
  // Shelf calls are marked the same way. A refused List gives kCallTimedOut and leaves entries as
  // they were.
  return Marked(
      watch_, [&] { return inner_.List(folder, entries); }, kCallTimedOut);
}

bool WatchedShelf::Remove(const std::string& path) {
  return Marked(
      watch_, [&] { return inner_.Remove(path); }, false);
}

// A refused Space gives false and leaves freeBytes and driveSize unwritten.
bool WatchedShelf::Space(const std::string& folder, uint64_t& freeBytes, uint64_t& driveSize) {
  return Marked(
      watch_, [&] { return inner_.Space(folder, freeBytes, driveSize); }, false);
}

std::optional<std::string> WatchedShelf::ReadText(const std::string& path) {
  return MarkedOrNone(watch_, [&] { return inner_.ReadText(path); });
}

bool WatchedShelf::WriteText(const std::string& path, const std::string& text) {
  return Marked(
      watch_, [&] { return inner_.WriteText(path, text); }, false);
}

void WatchedShelf::RemoveAbandonedTemporary(const std::string& path,
                                            const TemporaryWriter& writer) {
  // The same true-returning lambda as FinishCopies: the call is skipped once the watch refuses.
  Marked(
      watch_,
      [&] {
        inner_.RemoveAbandonedTemporary(path, writer);
        return true;
      },
      false);
}

}  // namespace tv
