#pragma once
// A copy record's store in memory, and a record in the first format, for the tests of the record
// and of its readers.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backup/medium/copy_record.h"

namespace tv::testing {

inline constexpr int64_t kRecordStart = 134'000'000'000'000'000;  // some day in 2025, in ticks

// One backup folder's record and marker, in memory.
class FakeRecordStore : public CopyRecordStore {
 public:
  std::optional<std::string> record;
  std::optional<std::string> marker;
  int64_t now = kRecordStart;
  bool dead = false;          // the process was killed: nothing more is written
  bool refuseForget = false;  // the stored record cannot be removed
  int saves = 0, markerWrites = 0;

  // What else is kept in the store beside the copy record (the listed versions), by its scope's
  // folder, which then holds a '|'.
  std::map<std::string, std::string> others;

  std::optional<std::string> Load(const CopyRecordScope& scope) override {
    if (IsOther(scope)) {
      auto it = others.find(scope.folder);
      return it == others.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    return record;
  }
  bool Save(const CopyRecordScope& scope, std::string_view bytes) override {
    if (dead) return false;
    if (IsOther(scope)) {
      others[scope.folder] = std::string(bytes);
      return true;
    }
    ++saves;
    record = std::string(bytes);
    return true;
  }
  bool Forget(const CopyRecordScope&) override {
    if (dead || refuseForget) return !record;
    record.reset();
    return true;
  }
  std::optional<std::string> ReadMarker(const std::string&) override { return marker; }
  bool WriteMarker(const std::string&, std::string_view passId) override {
    if (dead) return false;
    ++markerWrites;
    marker = std::string(passId);
    return true;
  }
  std::string NewPassId() override { return "pass" + std::to_string(++ids_); }
  int64_t Now() override { return now; }

 private:
  static bool IsOther(const CopyRecordScope& scope) {
    return scope.folder.find('|') != std::string::npos;
  }

  int ids_ = 0;
};

// The first format, as the program wrote it before names were kept as written: folded names,
// and no folders to list again.
inline std::string FirstFormat(const CopyRecord& record) {
  std::string out = "TVCOPYR1";
  auto number = [&out](uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  };
  auto text = [&](std::string_view t) {
    number(t.size());
    out.append(t);
  };
  const CopyRecordScope& scope = record.scope;
  number(scope.volume);
  number(scope.index);
  text(scope.folder);
  number((scope.keepVersions ? 1 : 0) | (scope.medium.keepsTimes ? 2 : 0) |
         (scope.medium.fat ? 4 : 0));
  number(static_cast<uint64_t>(scope.medium.resolution));
  text(record.passId);
  number(static_cast<uint64_t>(record.verifiedSince));
  number(record.folders.size());
  for (const auto& [folder, files] : record.folders) {
    text(folder);
    number(files.size());
    for (const auto& [name, stamp] : files) {
      text(name);
      number(stamp.size);
      number(static_cast<uint64_t>(stamp.modified));
    }
  }
  number(HashBytes(out));
  return out;
}

}  // namespace tv::testing
