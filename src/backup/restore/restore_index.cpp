#include "backup/restore/restore_index.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "backup/medium/copy_record.h"
#include "backup/medium/stamp_compare.h"
#include "backup/versions/version_record.h"
#include "backup/versions/version_upkeep.h"
#include "backup/versions/versions.h"
#include "common/text.h"
#include "common/worker_threads.h"
#include "paths/paths.h"

namespace tv {

namespace {

bool IsDriveLetter(std::string_view name) {
  return name.size() == 1 &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t slash = path.find('\\');
    if (slash != 0) parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

RestoreIndex::RestoreIndex(std::string backupPath) : backupPath_(std::move(backupPath)) {
  folders_.push_back(Folder{"", "", kRoot, {}, {}});
}

std::string RestoreIndex::PathBelow(IndexId folder, bool original) const {
  std::vector<IndexId> chain;
  for (IndexId id = folder; id != kRoot; id = folders_[id].parent) chain.push_back(id);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '\\';
    path += original ? folders_[*it].name : folders_[*it].stored;
  }
  return path;
}

std::string RestoreIndex::OriginalPath(IndexId folder) const {
  std::string path = PathBelow(folder, true);
  // A drive on its own is its root folder.
  if (path.size() == 2 && path[1] == ':') path += '\\';
  return path;
}

std::string RestoreIndex::OriginalFilePath(IndexId file) const {
  return JoinPath(PathBelow(files_[file].folder, true), files_[file].name);
}

std::string RestoreIndex::StoredFolderPath(IndexId folder) const {
  std::string below = PathBelow(folder, false);
  return below.empty() ? backupPath_ : JoinPath(backupPath_, below);
}

std::string RestoreIndex::VersionsFolderPath(IndexId folder) const {
  std::string root = VersionsRoot(backupPath_);
  std::string below = PathBelow(folder, false);
  return below.empty() ? root : JoinPath(root, below);
}

std::string RestoreIndex::StoredPath(IndexId file, const StoredVersion& version) const {
  const File& f = files_[file];
  if (version.IsCurrent()) return JoinPath(StoredFolderPath(f.folder), f.name);
  return JoinPath(VersionsFolderPath(f.folder), version.storedName);
}

std::optional<RestoreIndex::Place> RestoreIndex::Locate(std::string_view originalPath) const {
  std::string path = NormalPath(TrimBlanks(originalPath));
  bool network = path.starts_with("\\\\");
  std::vector<std::string_view> parts = Components(path);
  if (parts.empty()) return std::nullopt;
  std::string first = network ? "\\\\" + std::string(parts[0]) : std::string(parts[0]);
  Place place{kRoot, std::nullopt};
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = i == 0 ? std::string_view(first) : parts[i];
    const Folder& here = folders_[place.folder];
    auto sub = std::find_if(here.folders.begin(), here.folders.end(), [&](IndexId id) {
      return EqualsIgnoringCase(folders_[id].name, part);
    });
    if (sub != here.folders.end()) {
      place.folder = *sub;
      continue;
    }
    if (i + 1 == parts.size()) {
      auto file = std::find_if(here.files.begin(), here.files.end(), [&](IndexId id) {
        return EqualsIgnoringCase(files_[id].name, part);
      });
      if (file != here.files.end()) place.file = *file;
    }
    break;
  }
  if (place.folder == kRoot) return std::nullopt;
  return place;
}

std::optional<IndexId> RestoreIndex::FileNamed(IndexId folder, std::string_view folded) const {
  auto name = [this](IndexId id) {
    return std::string_view(foldedNames_.data() + nameStarts_[id],
                            nameStarts_[id + 1] - nameStarts_[id] - 1);
  };
  const std::vector<IndexId>& files = folders_[folder].files;
  auto it = std::lower_bound(files.begin(), files.end(), folded,
                             [&](IndexId id, std::string_view f) { return name(id) < f; });
  if (it == files.end() || name(*it) != folded) return std::nullopt;
  return *it;
}

std::vector<IndexId> RestoreIndex::Find(std::string_view query, size_t limit) const {
  std::vector<IndexId> found;
  std::string q = FoldCase(TrimBlanks(query));
  if (q.empty() || limit == 0) return found;
  if (q.find_first_of("*?") != std::string::npos) {
    for (IndexId id = 0; id < files_.size() && found.size() < limit; ++id) {
      std::string_view name(foldedNames_.data() + nameStarts_[id],
                            nameStarts_[id + 1] - nameStarts_[id] - 1);
      if (NameMatchesPattern(name, q)) found.push_back(id);
    }
    return found;
  }
  // One search through all the names at once; each hit is mapped back to its file.
  std::string_view all(foldedNames_);
  for (size_t at = all.find(q); at != std::string_view::npos && found.size() < limit;) {
    auto next = std::upper_bound(nameStarts_.begin(), nameStarts_.end(), at);
    IndexId id = static_cast<IndexId>(next - nameStarts_.begin() - 1);
    found.push_back(id);
    at = all.find(q, *next);
  }
  return found;
}

std::vector<IndexId> RestoreIndex::FilesBelow(IndexId folder) const {
  std::vector<IndexId> files;
  std::vector<IndexId> stack{folder};
  while (!stack.empty()) {
    const Folder& f = folders_[stack.back()];
    stack.pop_back();
    files.insert(files.end(), f.files.begin(), f.files.end());
    stack.insert(stack.end(), f.folders.rbegin(), f.folders.rend());
  }
  return files;
}

void RestoreIndex::MarkSources(IndexId folder, uint32_t error,
                               const std::vector<FolderEntry>& entries) {
  constexpr uint32_t kFileNotFound = 2, kPathNotFound = 3;
  bool gone = error == kFileNotFound || error == kPathNotFound;
  if (error != 0 && !gone) return;
  std::unordered_map<std::string, bool> present;
  for (const auto& entry : entries)
    if (!entry.isFolder) present.emplace(FoldCase(entry.name), true);
  for (IndexId id : folders_[folder].files)
    files_[id].source = !gone && present.contains(FoldCase(files_[id].name)) ? SourceState::Present
                                                                             : SourceState::Deleted;
}

IndexId RestoreIndex::AddFolder(IndexId parent, std::string name, std::string stored) {
  IndexId id = static_cast<IndexId>(folders_.size());
  folders_.push_back(Folder{std::move(name), std::move(stored), parent, {}, {}});
  folders_[parent].folders.push_back(id);
  return id;
}

IndexId RestoreIndex::AddFile(IndexId folder, std::string name) {
  IndexId id = static_cast<IndexId>(files_.size());
  files_.push_back(File{std::move(name), folder, {}, SourceState::Unknown});
  folders_[folder].files.push_back(id);
  return id;
}

void RestoreIndex::AddVersion(IndexId file, StoredVersion version) {
  if (!version.IsCurrent()) ++keptVersions_;
  files_[file].versions.push_back(std::move(version));
}

void RestoreIndex::DateCopy(IndexId file, int64_t made) {
  std::vector<StoredVersion>& versions = files_[file].versions;
  if (!versions.empty() && versions.front().IsCurrent()) versions.front().backedUp = made;
}

void RestoreIndex::Finish() {
  // Every name folded once, for the sorting and the search alike.
  foldedNames_.clear();
  nameStarts_.clear();
  for (const File& file : files_) {
    nameStarts_.push_back(static_cast<uint32_t>(foldedNames_.size()));
    foldedNames_ += FoldCase(file.name);
    foldedNames_ += '\0';
  }
  nameStarts_.push_back(static_cast<uint32_t>(foldedNames_.size()));
  std::vector<std::string> foldedFolders;
  foldedFolders.reserve(folders_.size());
  for (const Folder& folder : folders_) foldedFolders.push_back(FoldCase(folder.name));
  auto foldedFile = [this](IndexId id) {
    return std::string_view(foldedNames_.data() + nameStarts_[id],
                            nameStarts_[id + 1] - nameStarts_[id] - 1);
  };
  auto byName = [](const auto& items, auto folded) {
    return [&items, folded](IndexId a, IndexId b) {
      int order = std::string_view(folded(a)).compare(folded(b));
      return order != 0 ? order < 0 : items[a].name < items[b].name;
    };
  };
  for (Folder& folder : folders_) {
    std::sort(
        folder.folders.begin(), folder.folders.end(),
        byName(folders_, [&](IndexId id) -> const std::string& { return foldedFolders[id]; }));
    std::sort(folder.files.begin(), folder.files.end(), byName(files_, foldedFile));
  }
  for (File& file : files_)
    if (file.versions.size() > 1)
      std::stable_sort(file.versions.begin(), file.versions.end(),
                       [](const StoredVersion& a, const StoredVersion& b) {
                         if (a.IsCurrent() != b.IsCurrent()) return a.IsCurrent();
                         return a.stamp.modified > b.stamp.modified;
                       });
}

void RestoreIndex::DateVersions(IndexId file,
                                const std::unordered_map<std::string, int64_t>* recorded) {
  std::vector<StoredVersion>& versions = files_[file].versions;
  std::optional<int64_t> current;
  std::vector<size_t> kept;
  std::vector<int64_t> stamps;
  for (size_t i = 0; i < versions.size(); ++i) {
    if (versions[i].IsCurrent()) {
      current = versions[i].stamp.modified;
      continue;
    }
    std::optional<VersionName> name = ParseVersionFileName(versions[i].storedName);
    kept.push_back(i);
    stamps.push_back(name ? name->stamp : versions[i].stamp.modified);
  }
  std::vector<int64_t> retired = RetiredTimes(stamps, current);
  for (size_t k = 0; k < kept.size(); ++k) {
    StoredVersion& version = versions[kept[k]];
    version.backedUp = retired[k];
    if (!recorded) continue;
    if (auto it = recorded->find(FoldCase(version.storedName)); it != recorded->end())
      version.backedUp = it->second;
  }
}

uint64_t RestoreIndex::Digest() const {
  uint64_t hash = kHashStart;
  auto number = [&hash](uint64_t value) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    hash = HashBytes(std::string_view(bytes, 8), hash);
  };
  auto text = [&](std::string_view t) {
    number(t.size());
    hash = HashBytes(t, hash);
  };
  // Each folder's entries in their sorted order; the counts keep the shape apart.
  std::vector<IndexId> stack{kRoot};
  while (!stack.empty()) {
    const Folder& folder = folders_[stack.back()];
    stack.pop_back();
    text(folder.name);
    number(folder.folders.size());
    number(folder.files.size());
    for (IndexId id : folder.files) {
      const File& file = files_[id];
      text(file.name);
      number(file.versions.size());
      for (const StoredVersion& v : file.versions) {
        text(v.storedName);
        number(static_cast<uint64_t>(v.stamp.modified));
        number(v.stamp.size);
        number(static_cast<uint64_t>(v.backedUp));
        number(v.sizeKnown);
      }
    }
    stack.insert(stack.end(), folder.folders.rbegin(), folder.folders.rend());
  }
  return hash;
}

namespace {

// One folder of the backup or of its versions tree, listed (or as its record tells it).
struct Listed {
  bool versions = false;
  std::string stored;  // its path below the backup folder (or the versions tree): "C\Docs"
  uint32_t error = 0;
  std::vector<FolderEntry> entries;
  // When each version was kept, by its name folded: a versions folder's record, when it has one.
  std::optional<VersionRecord> record;
  // The entries are the record's, which holds no sizes.
  bool sizesUnknown = false;
  // When each entry was kept, where that is known already (the versions last listed).
  std::vector<int64_t> kept = {};
};

std::optional<std::string> ReadRecordOf(const RestoreIndexSource& source,
                                        const std::string& folder) {
  if (!source.readText) return std::nullopt;
  return source.readText(JoinPath(folder, kVersionRecordName));
}

// Lists whole trees on several threads: each listing queues the folders it finds.
class TreeLister {
 public:
  TreeLister(BackupFileSystem& fs, const RestoreIndexSource& source, const std::atomic<bool>* stop)
      : fs_(fs), source_(source), stop_(stop) {}

  std::vector<Listed> Run(size_t threads) {
    queue_.push_back({false, ""});
    pending_ = 1;
    std::vector<std::thread> workers;
    try {
      StartWorkers(workers, threads, [this] { Work(); });
    } catch (const std::system_error&) {
      Work();  // no thread to be had: this one lists everything
    }
    for (auto& worker : workers) worker.join();
    return std::move(listed_);
  }

 private:
  std::string PathOf(bool versions, const std::string& stored) const {
    std::string root = versions ? VersionsRoot(source_.backupPath) : source_.backupPath;
    return stored.empty() ? root : JoinPath(root, stored);
  }

  bool Stopping() const { return stop_ && stop_->load(); }

  void Work() {
    for (;;) {
      std::pair<bool, std::string> job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || pending_ == 0 || Stopping(); });
        if (queue_.empty() || Stopping()) {
          ready_.notify_all();
          return;
        }
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      Listed listed{job.first, job.second, 0, {}, std::nullopt, false};
      std::string path = PathOf(job.first, job.second);
      listed.error = fs_.List(path, listed.entries);
      if (listed.versions && HoldsRecord(listed.entries))
        if (auto text = ReadRecordOf(source_, path)) listed.record = ReadVersionRecord(*text);
      std::lock_guard lock(mutex_);
      for (const auto& entry : listed.entries) {
        if (!entry.isFolder || entry.isLink) continue;  // links in the backup are never followed
        bool versionsRoot =
            !listed.versions && listed.stored.empty() && entry.name == kVersionsFolder;
        queue_.push_back({listed.versions || versionsRoot,
                          versionsRoot ? std::string() : JoinPathBelow(listed.stored, entry.name)});
        ++pending_;
      }
      listed_.push_back(std::move(listed));
      --pending_;
      ready_.notify_all();
    }
  }

  static bool HoldsRecord(const std::vector<FolderEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const FolderEntry& entry) {
      return !entry.isFolder && EqualsIgnoringCase(entry.name, kVersionRecordName);
    });
  }

  static std::string JoinPathBelow(const std::string& stored, const std::string& name) {
    return stored.empty() ? name : stored + "\\" + name;
  }

  BackupFileSystem& fs_;
  const RestoreIndexSource& source_;
  const std::atomic<bool>* stop_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<bool, std::string>> queue_;
  size_t pending_ = 0;  // queued or being listed
  std::vector<Listed> listed_;
};

// Puts the listings into the index, parents before their folders.
class IndexAssembler {
 public:
  IndexAssembler(RestoreIndex& index, const RestoreIndexSource& source)
      : index_(index), source_(source) {}

  // The index folder of a copy folder's path below the backup folder; none for the backup folder
  // itself and what is not a mirror there.
  std::optional<IndexId> CopyFolder(const std::string& stored) {
    std::optional<IndexId> folder = FolderFor(stored);
    if (!folder || *folder == RestoreIndex::kRoot) return std::nullopt;
    return folder;
  }

  void Add(Listed& listed) {
    std::optional<IndexId> folder = FolderFor(listed.stored);
    // Files lying loose in the backup folder were never copied from anywhere.
    if (!folder || *folder == RestoreIndex::kRoot) return;
    if (listed.versions) {
      AddVersions(*folder, listed);
      return;
    }
    for (auto& entry : listed.entries) {
      if (entry.isFolder) continue;
      // A copy being written, or left by a killed writer, is not a version of anything.
      if (LeftoverWriter(entry.name, entry.hidden)) continue;
      IndexId file = index_.AddFile(*folder, std::move(entry.name));
      index_.AddVersion(file, {entry.stamp, ""});
    }
  }

 private:
  // The display name of a folder at the top of the backup: "C:" for a drive's, "\\srv" for a
  // server's; none for anything else there.
  std::optional<std::string> TopName(std::string_view stored) const {
    if (IsDriveLetter(stored))
      return std::string(1, static_cast<char>(std::toupper(stored[0]))) + ":";
    if (stored == kVersionsFolder) return std::nullopt;
    bool known = std::any_of(source_.listedServers.begin(), source_.listedServers.end(),
                             [&](const std::string& s) { return EqualsIgnoringCase(s, stored); });
    if (!IsDriveRoot(source_.backupPath) || known) return "\\\\" + std::string(stored);
    return std::nullopt;
  }

  // The index folder of a path below the backup folder, made with every level it lacks.
  std::optional<IndexId> FolderFor(const std::string& stored) {
    if (stored.empty()) return RestoreIndex::kRoot;
    std::string key = FoldCase(stored);
    if (auto it = folders_.find(key); it != folders_.end()) return it->second;
    size_t slash = stored.rfind('\\');
    std::optional<IndexId> parent;
    std::string name;
    if (slash == std::string::npos) {
      std::optional<std::string> top = TopName(stored);
      if (!top) return std::nullopt;
      parent = RestoreIndex::kRoot;
      name = *top;
    } else {
      parent = FolderFor(stored.substr(0, slash));
      if (!parent) return std::nullopt;
      name = stored.substr(slash + 1);
    }
    IndexId id = index_.AddFolder(*parent, name, stored.substr(slash + 1));
    folders_.emplace(std::move(key), id);
    return id;
  }

  void AddVersions(IndexId folder, Listed& listed) {
    std::unordered_map<std::string, IndexId> files;
    for (IndexId id : index_.FolderAt(folder).files)
      files.emplace(FoldCase(index_.FileAt(id).name), id);
    std::vector<IndexId> touched;
    const bool dated = listed.kept.size() == listed.entries.size();
    for (size_t i = 0; i < listed.entries.size(); ++i) {
      FolderEntry& entry = listed.entries[i];
      if (entry.isFolder || LeftoverWriter(entry.name, entry.hidden)) continue;
      std::optional<VersionName> version = ParseVersionFileName(entry.name);
      if (!version) continue;
      auto [it, added] = files.emplace(FoldCase(version->original), 0);
      if (added) it->second = index_.AddFile(folder, std::move(version->original));
      // A record's line of a version known already (from the versions last listed) adds nothing.
      if (listed.sizesUnknown && Holds(it->second, entry.name)) continue;
      if (!dated) touched.push_back(it->second);
      index_.AddVersion(it->second, {entry.stamp, std::move(entry.name), dated ? listed.kept[i] : 0,
                                     !listed.sizesUnknown});
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (IndexId file : touched)
      index_.DateVersions(file, listed.record ? &*listed.record : nullptr);
  }

  bool Holds(IndexId file, std::string_view storedName) const {
    const auto& versions = index_.FileAt(file).versions;
    return std::any_of(versions.begin(), versions.end(), [&](const StoredVersion& v) {
      return EqualsIgnoringCase(v.storedName, storedName);
    });
  }

  RestoreIndex& index_;
  const RestoreIndexSource& source_;
  std::unordered_map<std::string, IndexId> folders_;
};

}  // namespace

namespace {

// A copy whose making the copy record tells: its folder below the backup folder and its name,
// both case folded.
struct MadeCopy {
  std::string folder, name;
  RecordedContent content;
};

// Each current copy dated by when the pass made it, where the record tells of that very copy
// (made from a source of the copy's stamp); in a finished index.
void DateMadeCopies(RestoreIndex& index, const std::vector<MadeCopy>& made,
                    const MediumTimes& medium) {
  if (made.empty()) return;
  std::unordered_map<std::string, IndexId> folders;
  for (IndexId id = 1; id < index.FolderCount(); ++id)
    folders.emplace(FoldCase(index.StoredPathBelow(id)), id);
  for (const MadeCopy& copy : made) {
    auto folder = folders.find(copy.folder);
    if (folder == folders.end()) continue;
    std::optional<IndexId> file = index.FileNamed(folder->second, copy.name);
    if (!file) continue;
    const std::vector<StoredVersion>& versions = index.FileAt(*file).versions;
    if (!versions.empty() && versions.front().IsCurrent() &&
        SameVersion(copy.content.stamp, versions.front().stamp, medium))
      index.DateCopy(*file, copy.content.made);
  }
}

// The index of listed folders (or folders as their records tell them).
void Assemble(RestoreIndexResult& result, std::vector<Listed>& listed,
              const RestoreIndexSource& source) {
  // Parents first: a folder's path is longer than its parent's. Current copies before versions,
  // so each version finds its file.
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    if (a.versions != b.versions) return !a.versions;
    if (a.stored.size() != b.stored.size()) return a.stored.size() < b.stored.size();
    return a.stored < b.stored;
  });
  IndexAssembler assembler(result.index, source);
  for (Listed& folder : listed) {
    if (folder.error != 0) {
      if (!folder.versions && folder.stored.empty()) result.error = folder.error;
      if (result.foldersNotListed++ == 0) result.firstFolderError = folder.error;
    }
    assembler.Add(folder);
  }
  if (result.error) result.foldersNotListed = 0;
  result.index.Finish();
}

// The copy record's copies put straight into the index as it is read, each under its name as
// written, its stamp as the medium keeps it (the copy of a source's time on FAT is that time to
// 2 s). Reading stops at the header of a record that cannot be trusted.
class RecordedCopies : public CopyRecordVisitor {
 public:
  using Judge = std::function<bool(const CopyRecord&)>;
  RecordedCopies(RestoreIndex& index, IndexAssembler& assembler, Judge judge)
      : index_(index), assembler_(assembler), judge_(std::move(judge)) {}

  bool Header(const CopyRecord& header, bool) override {
    resolution_ = std::max<int64_t>(header.scope.medium.resolution, 1);
    medium = header.scope.medium;
    return judge_(header);
  }
  void Folder(std::string_view folder, size_t) override {
    folders.emplace_back(folder);
    folder_ = assembler_.CopyFolder(folders.back());
  }
  void Copy(std::string_view name, const FileStamp& stamp) override {
    if (!folder_) return;
    IndexId file = index_.AddFile(*folder_, std::string(name));
    index_.AddVersion(file, {{stamp.modified - stamp.modified % resolution_, stamp.size}, ""});
  }
  void ListAgain(std::string_view folder) override { listAgain.emplace_back(folder); }
  void Content(std::string_view folder, std::string_view name,
               const RecordedContent& content) override {
    if (content.made) made.push_back({std::string(folder), std::string(name), content});
  }

  std::vector<std::string> folders;    // as written
  std::vector<std::string> listAgain;  // copied into by the last pass
  std::vector<MadeCopy> made;
  MediumTimes medium;

 private:
  RestoreIndex& index_;
  IndexAssembler& assembler_;
  Judge judge_;
  int64_t resolution_ = 1;
  std::optional<IndexId> folder_;
};

// One versions folder's record, turned into the listing of the versions it names; false when
// there is none to read.
bool ReadRecordedVersions(Listed& folder, const std::string& root,
                          const RestoreIndexSource& source) {
  folder.versions = true;
  folder.sizesUnknown = true;
  std::optional<std::string> text = ReadRecordOf(source, JoinPath(root, folder.stored));
  if (!text) return false;
  folder.record = ReadVersionRecord(*text);
  for (auto& [name, replaced] : ReadVersionRecordLines(*text)) {
    FolderEntry entry;
    entry.stamp.modified = ParseVersionFileName(name)->stamp;
    entry.name = std::move(name);
    folder.entries.push_back(std::move(entry));
  }
  return true;
}

size_t Depth(std::string_view path) { return std::count(path.begin(), path.end(), '\\'); }

// The versions records of the folders listed: read side by side, a level of folders at a time,
// parents first: a versions folder found missing has none below it, whose records are then not
// looked for (most folders of a backup never had a version kept).
std::vector<Listed> RecordedVersions(std::vector<std::string> copies, const std::string& root,
                                     const RestoreIndexSource& source, size_t threads,
                                     const std::atomic<bool>* stop) {
  std::sort(copies.begin(), copies.end(), [](const std::string& a, const std::string& b) {
    size_t da = Depth(a), db = Depth(b);
    return da != db ? da < db : a < b;
  });
  std::vector<Listed> listed(copies.size());
  std::unordered_set<std::string> missing;  // folded, below the versions tree
  std::mutex mutex;
  auto underMissing = [&missing](std::string path) {
    for (size_t slash; (slash = path.rfind('\\')) != std::string::npos;)
      if (missing.contains(path.erase(slash))) return true;
    return false;
  };
  for (size_t level = 0; level < copies.size() && !(stop && stop->load());) {
    size_t end = level;
    while (end < copies.size() && Depth(copies[end]) == Depth(copies[level])) ++end;
    std::vector<size_t> todo;
    for (size_t i = level; i < end; ++i)
      if (!underMissing(FoldCase(copies[i]))) todo.push_back(i);
    std::atomic<size_t> next = 0;
    auto work = [&] {
      for (size_t k; (k = next++) < todo.size() && !(stop && stop->load());) {
        Listed& folder = listed[todo[k]];
        folder.stored = copies[todo[k]];
        if (ReadRecordedVersions(folder, root, source) || !source.folderThere ||
            source.folderThere(JoinPath(root, folder.stored)))
          continue;
        std::lock_guard lock(mutex);
        missing.insert(FoldCase(folder.stored));
      }
    };
    std::vector<std::thread> workers;
    try {
      StartWorkers(workers, std::min(threads, todo.size()), work);
    } catch (const std::system_error&) {
      work();  // no thread to be had: this one reads them all
    }
    for (auto& worker : workers) worker.join();
    level = end;
  }
  std::erase_if(listed, [](const Listed& folder) { return folder.entries.empty(); });
  return listed;
}

// The versions a listing found, as the window keeps them for its next opening: a header line with
// the backup folder (folded), then each versions folder ("F", its path below the versions tree)
// with its versions ("V", name, modification time, size, when kept), and a last line with their
// count, so that a file cut short is none. No name holds a tab or a line break.
constexpr std::string_view kListedVersionsFormat = "TVLISTEDVERSIONS1";

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && last == text.data() + text.size();
}

std::optional<std::vector<Listed>> ParseListedVersions(std::string_view text,
                                                       const std::string& backup) {
  std::vector<Listed> listed;
  size_t versions = 0;
  bool first = true, ended = false;
  for (size_t end; !ended && (end = text.find('\n')) != std::string_view::npos;
       text.remove_prefix(end + 1)) {
    // At most five fields; a sixth takes the rest and makes the line unknown.
    std::array<std::string_view, 6> fields;
    size_t count = 0;
    std::string_view line = text.substr(0, end);
    for (size_t tab; count + 1 < fields.size() && (tab = line.find('\t')) != std::string_view::npos;
         line.remove_prefix(tab + 1))
      fields[count++] = line.substr(0, tab);
    fields[count++] = line;
    if (first) {
      if (count != 2 || fields[0] != kListedVersionsFormat || fields[1] != backup)
        return std::nullopt;
      first = false;
    } else if (fields[0] == "F" && count == 2) {
      listed.push_back({true, std::string(fields[1]), 0, {}, std::nullopt, false});
    } else if (fields[0] == "V" && count == 5 && !listed.empty()) {
      FolderEntry entry;
      entry.name = fields[1];
      int64_t kept = 0;
      if (!ParseNumber(fields[2], entry.stamp.modified) ||
          !ParseNumber(fields[3], entry.stamp.size) || !ParseNumber(fields[4], kept))
        return std::nullopt;
      listed.back().kept.push_back(kept);
      listed.back().entries.push_back(std::move(entry));
      ++versions;
    } else if (fields[0] == "E" && count == 2) {
      uint64_t told = 0;
      if (!ParseNumber(fields[1], told) || told != versions) return std::nullopt;
      ended = true;
    } else {
      return std::nullopt;
    }
  }
  if (!ended) return std::nullopt;
  return listed;
}

// The listed versions are kept in the records' store as a record of their own, under the backup
// folder's path with a mark no path holds.
CopyRecordScope ListedVersionsScope(CopyRecordScope scope) {
  scope.folder += "|listed versions";
  return scope;
}

std::optional<CopyRecordScope> ScopeOf(BackupFileSystem& fs, const std::string& backup) {
  FolderIdentity identity = fs.Identify(backup);
  if (!identity.found) return std::nullopt;
  return CopyRecordScope{identity.volume, identity.index, FoldCase(backup), false, {}};
}

}  // namespace

RestoreIndexResult BuildRestoreIndex(BackupFileSystem& fs, const RestoreIndexSource& source,
                                     size_t threads, const std::atomic<bool>* stop) {
  RestoreIndexResult result{RestoreIndex(source.backupPath), 0, 0, 0, false, false};
  std::vector<Listed> listed = TreeLister(fs, source, stop).Run(threads);
  result.stopped = stop && stop->load();
  Assemble(result, listed, source);
  return result;
}

std::optional<RestoreIndexResult> RecordedRestoreIndex(
    BackupFileSystem& fs, CopyRecordStore& records, const RestoreIndexSource& source,
    size_t threads, const std::atomic<bool>* stop,
    const std::function<void(const RestoreIndexResult&)>& copiesFirst) {
  // As the pass names the backup folder, and its record.
  const std::string backup = NormalPath(source.backupPath);
  std::optional<CopyRecordScope> scope = ScopeOf(fs, backup);
  if (!scope) return std::nullopt;
  std::optional<std::string> bytes = records.Load(*scope);
  if (!bytes) return std::nullopt;
  std::optional<std::string> marker = records.ReadMarker(backup);
  const int64_t now = records.Now();
  auto trusted = [&](const CopyRecord& header) {
    // The rules copies were compared by change what a pass copies, not what the backup holds;
    // but a medium that sets its own times holds copies with other stamps than the record's.
    CopyRecordScope judged = *scope;
    judged.keepVersions = header.scope.keepVersions;
    judged.medium = header.scope.medium;
    return header.scope.medium.keepsTimes &&
           JudgeRecord(header, judged, marker, now) == RecordTrust::Trusted;
  };
  RestoreIndexResult result{RestoreIndex(source.backupPath), 0, 0, 0, false, true};
  IndexAssembler assembler(result.index, source);
  RecordedCopies copies(result.index, assembler, trusted);
  CopyRecord header;
  if (!ReadCopyRecord(*bytes, header, copies)) return std::nullopt;
  bytes.reset();
  // The versions the last listing found, and what the last pass kept since in the folders it
  // copied into; without them, the versions records of every folder.
  std::optional<std::vector<Listed>> versions;
  if (std::optional<std::string> kept = records.Load(ListedVersionsScope(*scope)))
    versions = ParseListedVersions(*kept, FoldCase(backup));
  const std::string root = VersionsRoot(source.backupPath);
  if (versions) {
    std::vector<Listed> since = RecordedVersions(copies.listAgain, root, source, threads, stop);
    versions->insert(versions->end(), std::make_move_iterator(since.begin()),
                     std::make_move_iterator(since.end()));
  } else {
    if (copiesFirst) {
      result.index.Finish();
      DateMadeCopies(result.index, copies.made, copies.medium);
      result.versionsPending = true;
      copiesFirst(result);
      result.versionsPending = false;
    }
    versions = RecordedVersions(copies.folders, root, source, threads, stop);
  }
  if (stop && stop->load()) return std::nullopt;
  for (Listed& folder : *versions) assembler.Add(folder);
  result.index.Finish();
  DateMadeCopies(result.index, copies.made, copies.medium);
  return result;
}

std::string SerializeListedVersions(const RestoreIndex& index) {
  std::string text(kListedVersionsFormat);
  text += "\t" + FoldCase(NormalPath(index.BackupPath())) + "\n";
  size_t count = 0;
  for (IndexId folder = 1; folder < index.FolderCount(); ++folder) {
    bool named = false;
    for (IndexId file : index.FolderAt(folder).files)
      for (const StoredVersion& v : index.FileAt(file).versions) {
        if (v.IsCurrent() || !v.sizeKnown) continue;
        if (!named) text += "F\t" + index.StoredPathBelow(folder) + "\n";
        named = true;
        text += "V\t" + v.storedName + "\t" + std::to_string(v.stamp.modified) + "\t" +
                std::to_string(v.stamp.size) + "\t" + std::to_string(v.backedUp) + "\n";
        ++count;
      }
  }
  return text + "E\t" + std::to_string(count) + "\n";
}

void KeepListedVersions(BackupFileSystem& fs, CopyRecordStore& records,
                        const RestoreIndexResult& listed) {
  if (listed.fromRecords || listed.error || listed.foldersNotListed || listed.stopped) return;
  std::optional<CopyRecordScope> scope = ScopeOf(fs, NormalPath(listed.index.BackupPath()));
  if (scope) records.Save(ListedVersionsScope(*scope), SerializeListedVersions(listed.index));
}

}  // namespace tv

namespace tv {

namespace {

// What the copy record tells of the copies' making, read whatever the trust in its stamps.
class MadeCopies : public CopyRecordVisitor {
 public:
  explicit MadeCopies(const CopyRecordScope& scope) : scope_(scope) {}
  bool Header(const CopyRecord& header, bool) override {
    medium = header.scope.medium;
    return header.scope.volume == scope_.volume && header.scope.index == scope_.index &&
           header.scope.folder == scope_.folder;
  }
  void Folder(std::string_view, size_t) override {}
  void Copy(std::string_view, const FileStamp&) override {}
  void ListAgain(std::string_view) override {}
  void Content(std::string_view folder, std::string_view name,
               const RecordedContent& content) override {
    if (content.made) made.push_back({std::string(folder), std::string(name), content});
  }

  std::vector<MadeCopy> made;
  MediumTimes medium;

 private:
  const CopyRecordScope& scope_;
};

}  // namespace

void DateCopies(BackupFileSystem& fs, CopyRecordStore& records, RestoreIndex& index) {
  std::optional<CopyRecordScope> scope = ScopeOf(fs, NormalPath(index.BackupPath()));
  if (!scope) return;
  std::optional<std::string> bytes = records.Load(*scope);
  if (!bytes) return;
  MadeCopies copies(*scope);
  CopyRecord header;
  if (ReadCopyRecord(*bytes, header, copies)) DateMadeCopies(index, copies.made, copies.medium);
}

}  // namespace tv
