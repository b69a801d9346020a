#pragma once
// The record of the versions kept in one versions folder: for each version, the moment it was
// replaced (stopped being the backup copy). A version's own name holds only its modification
// time, and a file system's change time is reset by every copy of the backup drive (Explorer,
// `cp -a`, an archive), so the moment a version was replaced is kept here, in a file that such a
// copy carries along.
//
// The record is "~tv versions.txt" in the versions folder, beside the versions it tells of. One
// line per version kept, appended as it is kept: the replacement time in ticks (100 ns since 1601,
// UTC), a tab, the version's file name, a line break. Appending needs no rename, which shares
// refuse, and a write cut short damages only its own line: a line is taken only when it is whole
// (ends in a line break, a number, a tab, a version's name). A name recorded twice (a version
// whose name was given again after the first one went) takes its last line.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tv {

inline constexpr std::string_view kVersionRecordName = "~tv versions.txt";

// One line of the record, with its line break.
std::string VersionRecordLine(std::string_view versionName, int64_t replaced);

// When each recorded version was replaced, by its file name case folded. Lines that are not
// whole are passed over.
using VersionRecord = std::unordered_map<std::string, int64_t>;
VersionRecord ReadVersionRecord(std::string_view text);

// The same, each version once under its name as written (its last line holds), in the order
// first recorded: what the Restore window shows before it has listed the versions.
std::vector<std::pair<std::string, int64_t>> ReadVersionRecordLines(std::string_view text);

}  // namespace tv
