/*
 * Keeps, for each backup scope, which copies a pass has verified and what the copies hold. A
 * CopyRecord is written as bytes: 8-byte little-endian numbers, length-prefixed texts and a
 * closing checksum. ReadCopyRecord streams these bytes back through a visitor, and RecordBuilder
 * turns the stream into folders keyed by folded names, with their written spellings kept beside.
 * PassRecord serves one pass, and all of its methods lock one mutex. Open loads the stored record
 * and judges it against the pass marker in the backup folder. The copy steps then consult and
 * update it. Close saves it and, when needed, writes a new marker.
 */
#include "backup/medium/copy_record.h"

#include <cstring>

#include "backup/medium/stamp_compare.h"
#include "common/text.h"

namespace tv {

namespace {

// The format's name and version: a record of another format is no record. The first format
// held the names folded; it is still read, its names as their keys. The second is this one
// without the copies' contents, the third without when each copy was made.
constexpr std::string_view kMagic = "TVCOPYR4";
// All four magics are 8 bytes long, so skipping kMagic.size() skips any of them.
constexpr std::string_view kWithoutMadeMagic = "TVCOPYR3";
constexpr std::string_view kWithoutContentsMagic = "TVCOPYR2";
constexpr std::string_view kFoldedMagic = "TVCOPYR1";

// Finish appends the hash of everything written before it, the magic included. out_ must not be
// used after Finish.
class Writer {
 public:
  void Number(uint64_t value) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>(value >> (8 * i)));
  }
  // A text is its byte count, then its bytes, with no terminator: "ab" is 02 00 00 00 00 00 00 00
  // 'a' 'b'.
  void Text(std::string_view text) {
    Number(text.size());
    out_.append(text);
  }
  std::string Finish() {
    Number(HashBytes(out_));
    return std::move(out_);
  }
  std::string out_;
};

// The views it hands out point into the input bytes and are valid only as long as those bytes.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : in_(bytes) {}
  bool Number(uint64_t& value) {
    if (in_.size() < 8) return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
      value |= static_cast<uint64_t>(static_cast<unsigned char>(in_[i])) << (8 * i);
    in_.remove_prefix(8);
    return true;
  }
  // The bits are read back as two's complement: FF×8 reads as -1, so times before 1970 survive the
  // round trip.
  bool Signed(int64_t& value) {
    uint64_t raw;
    if (!Number(raw)) return false;
    value = static_cast<int64_t>(raw);
    return true;
  }
  bool Text(std::string& text) {
    std::string_view view;
    if (!Text(view)) return false;
    text.assign(view);
    return true;
  }
  bool Text(std::string_view& text) {
    uint64_t size;
    // A length greater than the bytes left fails rather than reading past the end.
    if (!Number(size) || size > in_.size()) return false;
    text = in_.substr(0, size);
    in_.remove_prefix(size);
    return true;
  }
  // A count of items that each take at least `least` bytes: a damaged count cannot ask for more
  // memory than the record could hold.
  bool Count(uint64_t& count, size_t least) { return Number(count) && count <= in_.size() / least; }
  bool AtEnd() const { return in_.empty(); }

 private:
  std::string_view in_;
};

}  // namespace

// Each byte is XORed into the hash, which is then multiplied by a 64-bit prime, wrapping modulo
// 2^64.
uint64_t HashBytes(std::string_view bytes, uint64_t hash) {
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// For example, folder "docs" and name "a.txt" give "docs|a.txt".
std::string CopyRecord::SpellingKey(std::string_view folder, std::string_view name) {
  // No name holds '|': a file's key never meets a folder's.
  std::string key(folder);
  key += '|';
  key += name;
  return key;
}

// When no spelling differs, the folded key itself is returned. The reference may be the argument,
// so it must not outlive it.
const std::string& CopyRecord::FolderAsWritten(const std::string& folder) const {
  auto it = spelled.find(folder);
  return it == spelled.end() ? folder : it->second;
}

const std::string& CopyRecord::NameAsWritten(const std::string& folder,
                                             const std::string& name) const {
  auto it = spelled.find(SpellingKey(folder, name));
  return it == spelled.end() ? name : it->second;
}

// Only spellings that differ from the folded key are kept. A name already in folded case costs no
// entry and erases any earlier different spelling.
void CopyRecord::Spell(const std::string& key, std::string_view folded,
                       std::string_view asWritten) {
  if (folded == asWritten)
    spelled.erase(key);
  else
    spelled[key] = asWritten;
}

bool CopyRecordScope::operator==(const CopyRecordScope& other) const {
  // The medium's times are part of the scope: a record made under other times settings is another
  // scope.
  return volume == other.volume && index == other.index && folder == other.folder &&
         keepVersions == other.keepVersions && medium == other.medium;
}

// Fields in order: magic, volume, index, folder, flags, resolution, passId and verifiedSince. Next
// come the folders, each with its files' written names, sizes and times, then the folders to list
// again, and last the contents with stamps, hashes and times made. Names in the contents keep
// their folded keys.
std::string SerializeCopyRecord(const CopyRecord& record) {
  Writer out;
  out.out_.append(kMagic);
  const CopyRecordScope& scope = record.scope;
  out.Number(scope.volume);
  out.Number(scope.index);
  out.Text(scope.folder);
  // The medium's offset, in quarter hours, beside the flags: a record without one reads as 0.
  uint64_t flags = (scope.keepVersions ? 1 : 0) | (scope.medium.keepsTimes ? 2 : 0) |
                   (scope.medium.fat ? 4 : 0) |
                   static_cast<uint64_t>(static_cast<uint8_t>(
                       static_cast<int8_t>(scope.medium.offset / kQuarterHour)))
                       << 8;
  out.Number(flags);
  out.Number(static_cast<uint64_t>(scope.medium.resolution));
  out.Text(record.passId);
  out.Number(static_cast<uint64_t>(record.verifiedSince));
  out.Number(record.folders.size());
  for (const auto& [folder, files] : record.folders) {
    out.Text(record.FolderAsWritten(folder));
    out.Number(files.size());
    for (const auto& [name, stamp] : files) {
      out.Text(record.NameAsWritten(folder, name));
      out.Number(stamp.size);
      out.Number(static_cast<uint64_t>(stamp.modified));
    }
  }
  out.Number(record.listAgain.size());
  for (const auto& folder : record.listAgain) out.Text(record.FolderAsWritten(folder));
  out.Number(record.contents.size());
  for (const auto& [folder, files] : record.contents) {
    out.Text(folder);
    out.Number(files.size());
    for (const auto& [name, content] : files) {
      out.Text(name);
      out.Number(content.stamp.size);
      out.Number(static_cast<uint64_t>(content.stamp.modified));
      out.Number(content.hash.high);
      out.Number(content.hash.low);
      out.Number(static_cast<uint64_t>(content.made));
    }
  }
  return out.Finish();
}

namespace {

// A content entry takes at least 40 bytes (name length, size, time and two hash halves). A folder
// takes at least 16 (name length and file count). Without made times, content.made is left as
// constructed.
bool ReadContents(Reader& in, bool withMade, CopyRecordVisitor& visitor) {
  uint64_t folders;
  if (!in.Count(folders, 16)) return false;
  for (uint64_t f = 0; f < folders; ++f) {
    std::string_view folder;
    uint64_t files;
    if (!in.Text(folder) || !in.Count(files, 40)) return false;
    for (uint64_t i = 0; i < files; ++i) {
      std::string_view name;
      RecordedContent content;
      if (!in.Text(name) || !in.Number(content.stamp.size) || !in.Signed(content.stamp.modified) ||
          !in.Number(content.hash.high) || !in.Number(content.hash.low) ||
          (withMade && !in.Signed(content.made)))
        return false;
      visitor.Content(folder, name, content);
    }
  }
  return true;
}

}  // namespace

// The magic decides the layout. Version 1 has folded names and no list-again or contents part.
// Version 2 adds list-again, 3 adds contents, and 4 adds when each content was made. The last 8
// bytes must equal the hash of everything before them before any field is read.
bool ReadCopyRecord(std::string_view bytes, CopyRecord& header, CopyRecordVisitor& visitor) {
  if (bytes.size() < kMagic.size() + 8) return false;
  bool folded = bytes.starts_with(kFoldedMagic);
  bool withMade = bytes.starts_with(kMagic);
  bool withContents = withMade || bytes.starts_with(kWithoutMadeMagic);
  if (!folded && !withContents && !bytes.starts_with(kWithoutContentsMagic)) return false;
  std::string_view body = bytes.substr(0, bytes.size() - 8);
  uint64_t sum;
  if (!Reader(bytes.substr(body.size())).Number(sum) || sum != HashBytes(body)) return false;
  Reader in(body.substr(kMagic.size()));
  header = {};
  CopyRecordScope& scope = header.scope;
  uint64_t flags, resolution, folders;
  if (!in.Number(scope.volume) || !in.Number(scope.index) || !in.Text(scope.folder) ||
      !in.Number(flags) || !in.Number(resolution) || !in.Text(header.passId) ||
      !in.Signed(header.verifiedSince) || !in.Count(folders, 16))
    return false;
  scope.keepVersions = flags & 1;
  scope.medium.keepsTimes = flags & 2;
  scope.medium.fat = flags & 4;
  scope.medium.offset = static_cast<int8_t>(static_cast<uint8_t>(flags >> 8)) * kQuarterHour;
  scope.medium.resolution = static_cast<int64_t>(resolution);
  // The visitor may refuse after seeing the header, and the read then fails.
  if (!visitor.Header(header, folded)) return false;
  for (uint64_t f = 0; f < folders; ++f) {
    std::string_view folder;
    uint64_t files;
    // A file takes at least 24 bytes: name length, size and time.
    if (!in.Text(folder) || !in.Count(files, 24)) return false;
    visitor.Folder(folder, files);
    for (uint64_t i = 0; i < files; ++i) {
      std::string_view name;
      FileStamp stamp;
      if (!in.Text(name) || !in.Number(stamp.size) || !in.Signed(stamp.modified)) return false;
      visitor.Copy(name, stamp);
    }
  }
  uint64_t listAgain = 0;
  // A version 1 record has no list-again part, so the count stays 0.
  if (!folded && !in.Count(listAgain, 8)) return false;
  for (uint64_t i = 0; i < listAgain; ++i) {
    std::string_view folder;
    if (!in.Text(folder)) return false;
    visitor.ListAgain(folder);
  }
  if (withContents && !ReadContents(in, withMade, visitor)) return false;
  // Every byte must be used: trailing bytes make the record invalid.
  return in.AtEnd();
}

namespace {

// The record in memory, keyed by folded names, with their spellings beside.
class RecordBuilder : public CopyRecordVisitor {
 public:
  explicit RecordBuilder(CopyRecord& record) : record_(record) {}
  // In version 1 the names already are the keys, so no spellings are stored.
  bool Header(const CopyRecord&, bool folded) override {
    folded_ = folded;
    return true;
  }
  // Must come before its folder's Copy calls: entries_ is null until the first Folder call.
  void Folder(std::string_view folder, size_t) override {
    folderKey_ = Key(folder);
    if (!folded_) record_.Spell(folderKey_, folderKey_, folder);
    entries_ = &record_.folders[folderKey_];
  }
  void Copy(std::string_view name, const FileStamp& stamp) override {
    std::string key = Key(name);
    if (!folded_) record_.Spell(CopyRecord::SpellingKey(folderKey_, key), key, name);
    entries_->emplace(std::move(key), stamp);
  }
  void ListAgain(std::string_view folder) override { record_.listAgain.insert(Key(folder)); }
  void Content(std::string_view folder, std::string_view name,
               const RecordedContent& content) override {
    // Contents are stored under their names as read, with no folding.
    record_.contents[std::string(folder)][std::string(name)] = content;
  }

 private:
  std::string Key(std::string_view name) const {
    return folded_ ? std::string(name) : FoldCase(name);
  }

  CopyRecord& record_;
  bool folded_ = false;
  std::string folderKey_;
  RecordedFolder* entries_ = nullptr;
};

}  // namespace

// The header's scope, passId and verifiedSince are copied in after the whole stream has been read.
std::optional<CopyRecord> ParseCopyRecord(std::string_view bytes) {
  CopyRecord record;
  RecordBuilder builder(record);
  CopyRecord header;
  if (!ReadCopyRecord(bytes, header, builder)) return std::nullopt;
  record.scope = header.scope;
  record.passId = std::move(header.passId);
  record.verifiedSince = header.verifiedSince;
  return record;
}

// The checks run in order and the first failure wins: no record, another scope, a marker that is
// absent or differs or an unset passId, then age. For example, verifiedSince 1000 at now 900 is
// TooOld, as is any age of kRecordLifetime or more.
RecordTrust JudgeRecord(const std::optional<CopyRecord>& record, const CopyRecordScope& scope,
                        const std::optional<std::string>& marker, int64_t now) {
  if (!record) return RecordTrust::None;
  if (!(record->scope == scope)) return RecordTrust::OtherScope;
  if (!marker || record->passId.empty() || *marker != record->passId)
    return RecordTrust::MarkerDiffers;
  // A clock set back makes the record's time lie ahead: it is then not trusted either.
  int64_t age = now - record->verifiedSince;
  if (age < 0 || age >= kRecordLifetime) return RecordTrust::TooOld;
  return RecordTrust::Trusted;
}

// Resets the pass's state and reads the marker before the record. A record that fails to parse
// counts as none.
std::optional<CopyRecord> PassRecord::Load(const CopyRecordScope& scope,
                                           const std::string& backupFolder) {
  open_ = true;
  changed_ = forgotten_ = false;
  copiedInto_.clear();
  backupFolder_ = backupFolder;
  marker_ = store_.ReadMarker(backupFolder);
  std::optional<CopyRecord> stored;
  if (auto bytes = store_.Load(scope)) stored = ParseCopyRecord(*bytes);
  return stored;
}

void PassRecord::Judge(const CopyRecordScope& scope, std::optional<CopyRecord> stored) {
  trust_ = JudgeRecord(stored, scope, marker_, store_.Now());
  madeFrom_.clear();
  // madeFrom_ keeps the stored folders whether the record is trusted or not, as long as the scope
  // matches and the medium does not keep times.
  if (!scope.medium.keepsTimes && stored && stored->scope == scope) madeFrom_ = stored->folders;
  if (trust_ == RecordTrust::Trusted) {
    record_ = std::move(*stored);
    return;
  }
  // Started afresh: only what this pass sees goes in. What the copies hold stays known while the
  // record is this backup folder's, whatever else changed.
  record_ = {};
  // Flags and medium are not compared here, so contents survive a change in them.
  if (stored && stored->scope.volume == scope.volume && stored->scope.index == scope.index &&
      stored->scope.folder == scope.folder)
    record_.contents = std::move(stored->contents);
  record_.scope = scope;
  record_.verifiedSince = store_.Now();
}

void PassRecord::Open(const CopyRecordScope& scope, const std::string& backupFolder) {
  std::lock_guard lock(mutex_);
  Judge(scope, Load(scope, backupFolder));
}

MediumTimes PassRecord::Open(CopyRecordScope scope, const std::string& backupFolder,
                             const std::function<MediumTimes()>& learn) {
  std::lock_guard lock(mutex_);
  std::optional<CopyRecord> stored = Load(scope, backupFolder);
  // The medium kept with a record trusted for the rest: the backup folder is as this program
  // left it, on the medium it learned then.
  if (stored) scope.medium = stored->scope.medium;
  // learn runs only when the stored record would not be trusted even under its own medium. A
  // trusted record spares measuring the medium again.
  if (!stored || JudgeRecord(stored, scope, marker_, store_.Now()) != RecordTrust::Trusted)
    scope.medium = learn();
  Judge(scope, std::move(stored));
  return scope.medium;
}

// With backupFolder_ "F:\Backup", "f:\backup\Docs" gives "Docs". A path outside the backup folder
// keeps its text, less any leading backslashes.
std::string_view PassRecord::Below(std::string_view copyFolder) const {
  if (copyFolder.size() >= backupFolder_.size() &&
      EqualsIgnoringCase(copyFolder.substr(0, backupFolder_.size()), backupFolder_))
    copyFolder.remove_prefix(backupFolder_.size());
  while (!copyFolder.empty() && copyFolder.front() == '\\') copyFolder.remove_prefix(1);
  return copyFolder;
}

std::string PassRecord::Key(std::string_view copyFolder) const {
  return FoldCase(Below(copyFolder));
}

bool PassRecord::Trusts(const std::string& key) const {
  // Close adds to listAgain the folders that copies went into. Their entries are not trusted even
  // in a trusted record.
  return trust_ == RecordTrust::Trusted && !record_.listAgain.contains(key);
}

// True only when every given file has an entry with an equal stamp. Recorded files missing from
// files are not checked, and an empty list is covered by any known folder.
bool PassRecord::Covers(const std::string& copyFolder,
                        const std::vector<std::pair<std::string_view, FileStamp>>& files) const {
  std::lock_guard lock(mutex_);
  std::string key = Key(copyFolder);
  if (!Trusts(key)) return false;
  auto folder = record_.folders.find(key);
  if (folder == record_.folders.end()) return false;
  for (const auto& [name, stamp] : files) {
    auto entry = folder->second.find(FoldCase(name));
    if (entry == folder->second.end() || !(entry->second == stamp)) return false;
  }
  return true;
}

bool PassRecord::Knows(const std::string& copyFolder) const {
  std::lock_guard lock(mutex_);
  std::string key = Key(copyFolder);
  return Trusts(key) && record_.folders.count(key);
}

// Answers from the stored folders that Judge kept. It is empty when the medium keeps times.
std::optional<FileStamp> PassRecord::MadeFrom(const std::string& copyFolder,
                                              std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto folder = madeFrom_.find(Key(copyFolder));
  if (folder == madeFrom_.end()) return std::nullopt;
  auto entry = folder->second.find(FoldCase(name));
  if (entry == folder->second.end()) return std::nullopt;
  return entry->second;
}

void PassRecord::Listed(const std::string& copyFolder) {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  std::string_view below = Below(copyFolder);
  std::string key = FoldCase(below);
  // Listing empties the folder's entries, so only files verified after the listing go in.
  record_.folders[key].clear();
  record_.Spell(key, key, below);
  record_.listAgain.erase(key);
  changed_ = true;
}

void PassRecord::Verified(const std::string& copyFolder, std::string_view name,
                          const FileStamp& stamp, const std::optional<ContentHash>& content) {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  // A content hash is recorded even for a folder not listed in this pass. Only the stamp needs a
  // listed folder.
  if (content) {
    record_.contents[Key(copyFolder)][FoldCase(name)] = {stamp, *content, store_.Now()};
    changed_ = true;
  }
  // A folder not listed in this pass is not known to exist: its entries would say nothing.
  std::string key = Key(copyFolder);
  auto folder = record_.folders.find(key);
  if (folder == record_.folders.end()) return;
  std::string nameKey = FoldCase(name);
  record_.Spell(CopyRecord::SpellingKey(key, nameKey), nameKey, name);
  folder->second[std::move(nameKey)] = stamp;
  changed_ = true;
}

std::optional<ContentHash> PassRecord::ContentOf(const std::string& copyFolder,
                                                 std::string_view name, const FileStamp& copyStamp,
                                                 const MediumTimes& medium) const {
  std::lock_guard lock(mutex_);
  auto folder = record_.contents.find(Key(copyFolder));
  if (folder == record_.contents.end()) return std::nullopt;
  auto entry = folder->second.find(FoldCase(name));
  // A hash is returned only while SameVersion, using the medium's times, finds the copy's stamp to
  // be the version that was hashed.
  if (entry == folder->second.end() || !SameVersion(entry->second.stamp, copyStamp, medium))
    return std::nullopt;
  return entry->second.hash;
}

void PassRecord::WillCopy(const std::string& copyFolder) {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  copiedInto_.insert(Key(copyFolder));
  // Only the first copy of the pass drops the stored record. Later copies only add their folder to
  // copiedInto_.
  if (forgotten_) return;
  forgotten_ = true;
  // Should the stored record stay, a new marker still disowns it.
  if (store_.Forget(record_.scope)) return;
  std::string disowned = store_.NewPassId();
  if (store_.WriteMarker(backupFolder_, disowned)) marker_ = disowned;
}

void PassRecord::Close(bool backupReachable) {
  std::lock_guard lock(mutex_);
  // When the backup folder cannot be reached, nothing is saved and the record stays open.
  if (!open_ || !backupReachable) return;
  open_ = false;
  // Nothing learned and nothing written there: the stored record and the marker still hold.
  if (trust_ == RecordTrust::Trusted && !changed_ && !forgotten_) return;
  // Another pass (another computer sharing the folder) wrote there meanwhile: what this one saw
  // may be out of date already.
  if (store_.ReadMarker(backupFolder_) != marker_) {
    store_.Forget(record_.scope);
    return;
  }
  for (const auto& folder : copiedInto_)
    if (record_.folders.contains(folder)) record_.listAgain.insert(folder);
  // A new pass id is made when the record did not start trusted or was dropped. The marker is
  // written only when the save succeeds.
  bool newMarker = trust_ != RecordTrust::Trusted || forgotten_;
  if (newMarker) record_.passId = store_.NewPassId();
  if (store_.Save(record_.scope, SerializeCopyRecord(record_)) && newMarker)
    store_.WriteMarker(backupFolder_, record_.passId);
}

}  // namespace tv
