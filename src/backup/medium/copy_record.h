#pragma once
// The record of the source stamp each backup copy was made from, kept by the program per backup
// folder. Listing the backup side is what a pass with nothing to copy spends its time on where the
// backup folder is slow to list (a share): with a record that can be trusted, a folder whose
// sources all match it is not listed there at all.
//
// The record is trusted only while the backup folder is as the program left it: a marker file in
// the backup folder holds the id of the last pass that wrote the record, a record older than a day
// is started afresh (every folder listed once more), and a record that is missing, damaged, for
// another folder or judged by other rules costs one full listing. An entry is added only once its
// copy is complete and in place, and the stored record is dropped before a pass writes its first
// copy, so a pass cut short leaves no record that claims a copy it did not finish.
//
// Beside the stamps it keeps what each copy holds (its content hash, taken as the copy was made),
// which the verification reads copies back against. That part is not a guess to be dropped: it is
// carried from record to record for as long as the record is the same backup folder's, whether or
// not the stamps are trusted.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backup/file_system.h"
#include "backup/medium/medium_times.h"
#include "backup/verify/content_hash.h"

namespace tv {

// The marker's name, directly in the backup folder. It has the shape of a temporary copy's name,
// which walks, the leave-out rule and the watcher pass over, but names no writer, so it is never
// taken for a leftover; the restore index takes no file lying loose in the backup folder.
inline constexpr std::string_view kPassMarkerName = "~tv pass.tmp";

// How long a record's entries are trusted after they were last seen against the backup.
inline constexpr int64_t kRecordLifetime = kTicksPerDay;

// What a record holds good for: one backup folder, and the rules copies were compared by there.
struct CopyRecordScope {
  uint64_t volume = 0;  // the backup folder's identity
  uint64_t index = 0;
  std::string folder;  // its path, case folded: two folders never share a record
  bool keepVersions = false;
  MediumTimes medium;
  bool operator==(const CopyRecordScope& other) const;
};

// Source stamps by file name (case folded).
using RecordedFolder = std::unordered_map<std::string, FileStamp>;

// What one copy holds: the source stamp it was made from and the hash of its bytes, and when
// the pass made it (ticks; 0 in a record of a format that did not keep it).
struct RecordedContent {
  FileStamp stamp;
  ContentHash hash;
  int64_t made = 0;
  bool operator==(const RecordedContent&) const = default;
};
// By file name (case folded).
using RecordedContents = std::unordered_map<std::string, RecordedContent>;

struct CopyRecord {
  CopyRecordScope scope;
  std::string passId;  // as the marker held it when the record was written
  // When the oldest of its entries was seen against the backup, in ticks.
  int64_t verifiedSince = 0;
  // Each copy folder the record knows to exist, by its path below the backup folder (case
  // folded), with the source stamps its copies are up to date with.
  std::unordered_map<std::string, RecordedFolder> folders;
  // Names as they are written, where that differs from their folded keys (the Restore window
  // shows them, and restores to them): a folder's by its key, a file's by SpellingKey.
  std::unordered_map<std::string, std::string> spelled;
  // Folders copied into by the last pass: their entries hold (each copy complete and in place),
  // but a pass lists them once more, since a copy placed may leave a temporary file the medium
  // removes only later.
  std::unordered_set<std::string> listAgain;
  // What the copies hold, by copy folder and file name (both case folded): every copy made since
  // contents were kept, also those whose source is gone, until a verification finds the copy
  // missing.
  std::unordered_map<std::string, RecordedContents> contents;

  static std::string SpellingKey(std::string_view folder, std::string_view name);
  // A folder's path and a file's name as written.
  const std::string& FolderAsWritten(const std::string& folder) const;
  const std::string& NameAsWritten(const std::string& folder, const std::string& name) const;
  // Keeps how a name (folded: as its key holds it) is written, when that is not its folded self.
  void Spell(const std::string& key, std::string_view folded, std::string_view asWritten);
};

// A 64-bit FNV-1a hash of bytes, continued from `hash`: the record's checksum, and the name of the
// file that holds it.
inline constexpr uint64_t kHashStart = 14695981039346656037ull;
uint64_t HashBytes(std::string_view bytes, uint64_t hash = kHashStart);

// The record as stored: a versioned header, the entries and a checksum over them.
std::string SerializeCopyRecord(const CopyRecord& record);
// None for anything that is not a whole record: damaged, cut short, another format. Records of
// the formats before contents were kept load, with none.
std::optional<CopyRecord> ParseCopyRecord(std::string_view bytes);

// A stored record told as it is read, without the maps a pass needs: its header, then each
// folder (its path below the backup folder) with its copies, then the folders to list again.
// Names are as written, or folded in a record of the first format.
class CopyRecordVisitor {
 public:
  virtual ~CopyRecordVisitor() = default;
  // False to read no further.
  virtual bool Header(const CopyRecord& header, bool folded) = 0;
  virtual void Folder(std::string_view folder, size_t files) = 0;
  virtual void Copy(std::string_view name, const FileStamp& stamp) = 0;
  virtual void ListAgain(std::string_view folder) = 0;
  // Last, what each copy holds (folder and name case folded), where the record tells it.
  virtual void Content(std::string_view /*folder*/, std::string_view /*name*/,
                       const RecordedContent& /*content*/) {}
};
// False for anything that is not a whole record, or when the visitor read no further than the
// header; the visitor may then have been told part of it. header gets the record without its
// folders.
bool ReadCopyRecord(std::string_view bytes, CopyRecord& header, CopyRecordVisitor& visitor);

enum class RecordTrust {
  Trusted,
  None,           // no record, or not a whole one
  OtherScope,     // another backup folder's, or judged by other rules
  MarkerDiffers,  // the backup folder was written since (or its marker is gone)
  TooOld,         // its entries were seen a day ago or more (or ahead of the clock)
};
RecordTrust JudgeRecord(const std::optional<CopyRecord>& record, const CopyRecordScope& scope,
                        const std::optional<std::string>& marker, int64_t now);

// Where the records and the markers are kept.
class CopyRecordStore {
 public:
  virtual ~CopyRecordStore() = default;
  // The stored record's bytes; none when there is none.
  virtual std::optional<std::string> Load(const CopyRecordScope& scope) = 0;
  // Replaces the stored record as a whole, or leaves it as it was.
  virtual bool Save(const CopyRecordScope& scope, std::string_view bytes) = 0;
  // Drops the stored record; true when none is left.
  virtual bool Forget(const CopyRecordScope& scope) = 0;
  virtual std::optional<std::string> ReadMarker(const std::string& backupFolder) = 0;
  virtual bool WriteMarker(const std::string& backupFolder, std::string_view passId) = 0;
  // An id no other pass, here or on another computer, has used.
  virtual std::string NewPassId() = 0;
  virtual int64_t Now() = 0;  // ticks, UTC
};

// The record as one pass reads and updates it. Entries may be added from the copy threads.
class PassRecord {
 public:
  explicit PassRecord(CopyRecordStore& store) : store_(store) {}

  // Loads and judges the stored record once the backup folder and its rules are known.
  void Open(const CopyRecordScope& scope, const std::string& backupFolder);
  // The same where what the medium keeps of times is not known yet: a record that would be
  // trusted whatever the medium keeps gives it (the medium is learned once per backup folder, not
  // by every pass), and learn() is asked only otherwise. Gives the medium's times.
  MediumTimes Open(CopyRecordScope scope, const std::string& backupFolder,
                   const std::function<MediumTimes()>& learn);
  RecordTrust trust() const { return trust_; }
  bool trusted() const { return trust_ == RecordTrust::Trusted; }

  // True when the copy folder is known to exist and each file (name, stamp) matches the stamp
  // its copy was made from: nothing there needs its copy looked at.
  bool Covers(const std::string& copyFolder,
              const std::vector<std::pair<std::string_view, FileStamp>>& files) const;
  // True when the trusted record knows the copy folder: its listing may not be needed.
  bool Knows(const std::string& copyFolder) const;
  // On a medium that keeps no times: the source stamp the copy of name was last made from, as
  // the stored record held it for this backup folder and its rules, trusted or not (the copy's
  // own time says nothing there); none when not known.
  std::optional<FileStamp> MadeFrom(const std::string& copyFolder, std::string_view name) const;

  // The copy folder was listed: what the record held of it goes, and what is seen now comes.
  void Listed(const std::string& copyFolder);
  // The copy of name in copyFolder is up to date with the source's stamp (found so, or a copy
  // of that version complete and in place).
  // With a hash: the copy was made in this pass and holds those bytes.
  void Verified(const std::string& copyFolder, std::string_view name, const FileStamp& stamp,
                const std::optional<ContentHash>& content = std::nullopt);
  // What the copy of name in copyFolder held when made, as long as it is that copy: the one made
  // from a source of this stamp.
  std::optional<ContentHash> ContentOf(const std::string& copyFolder, std::string_view name,
                                       const FileStamp& copyStamp, const MediumTimes& medium) const;
  // Called before each copy is started: the first one drops the stored record, so that a pass
  // cut short leaves none that could claim the copy; the folder is listed again by the next
  // pass (a copy placed may leave a temporary file the medium removes only later).
  void WillCopy(const std::string& copyFolder);
  // Stores what the pass learned and marks the backup folder with it. Nothing is stored when the
  // backup folder went away in mid-pass.
  void Close(bool backupReachable);

 private:
  // The copy folder's path below the backup folder, as written, and folded as the record's key.
  std::string_view Below(std::string_view copyFolder) const;
  std::string Key(std::string_view copyFolder) const;
  std::optional<CopyRecord> Load(const CopyRecordScope& scope, const std::string& backupFolder);
  void Judge(const CopyRecordScope& scope, std::optional<CopyRecord> stored);
  bool Trusts(const std::string& key) const;

  CopyRecordStore& store_;
  mutable std::mutex mutex_;
  bool open_ = false;
  RecordTrust trust_ = RecordTrust::None;
  std::string backupFolder_;
  std::optional<std::string> marker_;  // as read at the start
  CopyRecord record_;
  bool changed_ = false;
  bool forgotten_ = false;  // the stored record was dropped before a copy
  std::unordered_set<std::string> copiedInto_;
  std::unordered_map<std::string, RecordedFolder> madeFrom_;  // see MadeFrom
};

}  // namespace tv
