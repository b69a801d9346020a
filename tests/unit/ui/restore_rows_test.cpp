// The Restore window's lines: when each version was kept, and their order by a chosen column.
#include "ui/restore_rows.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "backup/versions/versions.h"

namespace tv {
namespace {

constexpr int64_t S = kTicksPerSecond;

StoredVersion Version(int64_t seconds, const std::string& name = "") {
  return {{seconds * S, 1}, name};
}

// The index dates each kept version (its record's moment, else as the names allow); the lines show
// that, and nothing where it is not known.
TEST(RestoreRows, AVersionIsKeptWhenTheIndexDatesIt) {
  auto dated = [](StoredVersion v, int64_t backedUp) {
    v.backedUp = backedUp;
    return v;
  };
  struct Case {
    std::string name;
    std::vector<StoredVersion> versions;
    std::vector<std::optional<int64_t>> expected;
  };
  const Case cases[] = {
      {"a current copy and two kept versions",
       {Version(300), dated(Version(200, "a (200).txt"), 350 * S),
        dated(Version(100, "a (100).txt"), 200 * S)},
       {std::nullopt, 350 * S, 200 * S}},
      {"no current copy", {dated(Version(200, "x"), 200 * S)}, {200 * S}},
      {"a current copy the index knows the pass of", {dated(Version(300), 320 * S)}, {320 * S}},
      {"a kept version not dated", {Version(300), Version(200, "y")}, {std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeptTimes(c.versions), c.expected);
  }
}

TEST(RestoreRows, FoldersComeFirstThenTheChosenColumnInEitherDirection) {
  std::vector<RowKey> rows{
      {false, "b.txt", "C:\\Docs", 300, 10, 5},
      {true, "Sub", "", 0, 0, std::nullopt},
      {false, "A.txt", "C:\\Docs", 100, 30, std::nullopt},
      {false, "c.txt", "C:\\Arc", 200, 20, 9},
      {true, "Older", "", 0, 0, std::nullopt},
  };
  auto order = [&](RestoreColumn column, bool ascending) {
    std::vector<RowKey> sorted = rows;
    std::sort(sorted.begin(), sorted.end(),
              [&](const RowKey& a, const RowKey& b) { return RowBefore(a, b, column, ascending); });
    std::string names;
    for (const auto& row : sorted) names += row.name + " ";
    return names;
  };
  EXPECT_EQ(order(RestoreColumn::Name, true), "Older Sub A.txt b.txt c.txt ");
  EXPECT_EQ(order(RestoreColumn::Name, false), "Sub Older c.txt b.txt A.txt ");
  EXPECT_EQ(order(RestoreColumn::Modified, true), "Older Sub A.txt c.txt b.txt ");
  EXPECT_EQ(order(RestoreColumn::Size, false), "Older Sub A.txt c.txt b.txt ");
  EXPECT_EQ(order(RestoreColumn::BackedUp, true), "Older Sub A.txt b.txt c.txt ");
  EXPECT_EQ(order(RestoreColumn::Location, true), "Older Sub c.txt A.txt b.txt ");
}

TEST(RestoreRows, TheBackupTimesAreThePassesThatKeptVersionsBelowTheFolderInWholeSeconds) {
  RestoreIndex index("B:\\bk");
  IndexId c = index.AddFolder(RestoreIndex::kRoot, "C:", "C");
  IndexId docs = index.AddFolder(c, "Docs", "Docs");
  IndexId sub = index.AddFolder(docs, "Sub", "Sub");
  IndexId a = index.AddFile(docs, "a.txt");
  IndexId b = index.AddFile(sub, "b.txt");
  index.AddVersion(a, Version(300));
  index.AddVersion(b, Version(250));
  index.Finish();
  auto kept = [&](IndexId file) {
    // a.txt: kept at 200.4 s and 300 s, its current copy made at 400 s (no version kept then);
    // b.txt: kept at 200.9 s (the same pass, in the same second).
    return file == a ? std::vector<std::optional<int64_t>>{400 * S, 300 * S, 200 * S + S / 3}
                     : std::vector<std::optional<int64_t>>{std::nullopt, 200 * S + S * 9 / 10};
  };
  EXPECT_EQ(BackupTimes(index, docs, kept), (std::vector<int64_t>{300 * S, 200 * S}));
  EXPECT_EQ(BackupTimes(index, sub, kept), (std::vector<int64_t>{200 * S}));
}

}  // namespace
}  // namespace tv
