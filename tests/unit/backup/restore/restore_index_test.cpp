// The backup seen under its original paths: mapping, search, versions per file, deleted sources.
#include "backup/restore/restore_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/fake_file_system.h"
#include "backup/versions/versions.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeFileSystem;

constexpr int64_t S = kTicksPerSecond;

// The file holding the version of `name` from `seconds` after 1601, in versions folder `folder`.
std::string Kept(const std::string& folder, const std::string& name, int64_t seconds) {
  return folder + "\\" + VersionFileName(name, seconds * S);
}

RestoreIndex Build(FakeFileSystem& fs, const std::string& backup,
                   std::vector<std::string> servers = {}) {
  testing::LockedFileSystem locked(fs);
  RestoreIndexSource source{backup, std::move(servers)};
  RestoreIndexResult result = BuildRestoreIndex(locked, source, 3);
  EXPECT_EQ(result.error, 0u);
  return std::move(result.index);
}

std::vector<std::string> OriginalPaths(const RestoreIndex& index) {
  std::vector<std::string> paths;
  for (IndexId id : index.FilesBelow(RestoreIndex::kRoot))
    paths.push_back(index.OriginalFilePath(id));
  return paths;
}

TEST(RestoreIndex, ShowsFilesUnderTheirOriginalPaths) {
  struct Case {
    std::string backup;
    std::vector<std::string> stored;  // files, below the backup folder
    std::vector<std::string> servers;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"B:\\bk",
       {"C\\Docs\\a.txt", "d\\x.txt", "srv\\share\\Work\\b.txt", "loose.txt"},
       {},
       {"C:\\Docs\\a.txt", "D:\\x.txt", "\\\\srv\\share\\Work\\b.txt"}},
      // A whole drive as the backup: its other folders are not mirrors, unless a listed server's.
      {"B:",
       {"C\\a.txt", "Photos\\p.jpg", "nas\\share\\n.txt"},
       {"NAS"},
       {"C:\\a.txt", "\\\\nas\\share\\n.txt"}},
      // The versions tree and copies being written are no files of their own.
      {"B:\\bk",
       {".Tessvale versions\\C\\Docs\\a (2026-12-13 080000 UTC).txt", "C\\Docs\\a.txt"},
       {},
       {"C:\\Docs\\a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backup);
    FakeFileSystem fs;
    fs.AddFolder(c.backup);
    for (const auto& file : c.stored) {
      std::string path = c.backup;
      for (size_t slash = file.find('\\'); slash != std::string::npos;
           slash = file.find('\\', slash + 1))
        fs.AddFolder(c.backup + "\\" + file.substr(0, slash));
      fs.AddFile(c.backup + "\\" + file, 100);
    }
    fs.AddFile(c.backup + "\\C\\~tv1f-2.tmp", 100, "x", true);
    RestoreIndex index = Build(fs, c.backup, c.servers);
    std::vector<std::string> paths = OriginalPaths(index);
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
  }
}

// A backup with three files, two of them with kept versions.
FakeFileSystem SampleBackup() {
  const std::string V = "B:\\bk\\" + std::string(kVersionsFolder);
  FakeFileSystem fs;
  for (const std::string& folder :
       std::vector<std::string>{"B:\\bk", "B:\\bk\\C", "B:\\bk\\C\\Docs", "B:\\bk\\C\\Docs\\Old", V,
                                V + "\\C", V + "\\C\\Docs", "B:\\bk\\srv", "B:\\bk\\srv\\share"})
    fs.AddFolder(folder);
  fs.AddFile("B:\\bk\\C\\Docs\\Report.docx", 500 * S, "current");
  fs.AddFile("B:\\bk\\C\\Docs\\Old\\report2.txt", 300, "r2");
  fs.AddFile("B:\\bk\\srv\\share\\Été.txt", 50, "e");
  fs.AddFile(Kept(V + "\\C\\Docs", "Report.docx", 100), 100 * S, "one");
  fs.AddFile(Kept(V + "\\C\\Docs", "Report.docx", 300), 300 * S, "three");
  fs.AddFile(Kept(V + "\\C\\Docs", "Report.docx", 200), 200 * S, "two");
  // A file whose backup copy is gone (removed by hand) still has its versions.
  fs.AddFile(Kept(V + "\\C\\Docs", "gone.txt", 10), 10 * S, "g");
  return fs;
}

TEST(RestoreIndex, GroupsEveryVersionUnderItsFileNewestFirst) {
  const std::string V = "B:\\bk\\" + std::string(kVersionsFolder);
  FakeFileSystem fs = SampleBackup();
  RestoreIndex index = Build(fs, "B:\\bk");
  EXPECT_EQ(index.FileCount(), 4u);
  EXPECT_EQ(index.KeptVersionCount(), 4u);
  auto report = index.Locate("c:\\docs\\REPORT.docx");
  ASSERT_TRUE(report && report->file);
  std::vector<std::pair<int64_t, std::string>> versions;
  for (const auto& v : index.FileAt(*report->file).versions)
    versions.push_back({v.stamp.modified, index.StoredPath(*report->file, v)});
  EXPECT_THAT(
      versions,
      ElementsAre(
          std::pair<int64_t, std::string>{500 * S, "B:\\bk\\C\\Docs\\Report.docx"},
          std::pair<int64_t, std::string>{300 * S, Kept(V + "\\C\\Docs", "Report.docx", 300)},
          std::pair<int64_t, std::string>{200 * S, Kept(V + "\\C\\Docs", "Report.docx", 200)},
          std::pair<int64_t, std::string>{100 * S, Kept(V + "\\C\\Docs", "Report.docx", 100)}));
  auto gone = index.Locate("C:\\Docs\\gone.txt");
  ASSERT_TRUE(gone && gone->file);
  ASSERT_EQ(index.FileAt(*gone->file).versions.size(), 1u);
  EXPECT_FALSE(index.FileAt(*gone->file).versions[0].IsCurrent());
}

TEST(RestoreIndex, FindsNamesBySubstringAndPattern) {
  FakeFileSystem fs = SampleBackup();
  RestoreIndex index = Build(fs, "B:\\bk");
  struct Case {
    std::string query;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"port", {"C:\\Docs\\Report.docx", "C:\\Docs\\Old\\report2.txt"}},
      {"REPORT.DOCX", {"C:\\Docs\\Report.docx"}},
      {"*.txt", {"C:\\Docs\\Old\\report2.txt", "C:\\Docs\\gone.txt", "\\\\srv\\share\\Été.txt"}},
      {"r?port*", {"C:\\Docs\\Report.docx", "C:\\Docs\\Old\\report2.txt"}},
      {"?t?.txt", {"\\\\srv\\share\\Été.txt"}},  // "?" is one character, even a two-byte one
      {"éTÉ", {"\\\\srv\\share\\Été.txt"}},
      {"*.doc", {}},
      {"nothing", {}},
      {"  ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<std::string> found;
    for (IndexId id : index.Find(c.query, 100)) found.push_back(index.OriginalFilePath(id));
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
  EXPECT_EQ(index.Find("t", 2).size(), 2u);
}

TEST(RestoreIndex, LocatesOriginalPaths) {
  FakeFileSystem fs = SampleBackup();
  RestoreIndex index = Build(fs, "B:\\bk");
  struct Case {
    std::string path;
    std::string folder;  // "" when nothing is found
    std::string file;
  };
  const Case cases[] = {
      {"C:\\Docs", "C:\\Docs", ""},
      {"c:/docs/old/", "C:\\Docs\\Old", ""},
      {"C:\\Docs\\report.docx", "C:\\Docs", "C:\\Docs\\Report.docx"},
      {"C:\\Docs\\New\\deeper", "C:\\Docs", ""},  // as deep as the backup goes
      {"C:\\", "C:\\", ""},
      {"\\\\SRV\\share\\été.txt", "\\\\srv\\share", "\\\\srv\\share\\Été.txt"},
      {"E:\\Docs", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto place = index.Locate(c.path);
    EXPECT_EQ(place ? index.OriginalPath(place->folder) : "", c.folder);
    EXPECT_EQ(place && place->file ? index.OriginalFilePath(*place->file) : "", c.file);
  }
}

TEST(RestoreIndex, MarksFilesDeletedFromTheirSource) {
  FakeFileSystem fs = SampleBackup();
  RestoreIndex index = Build(fs, "B:\\bk");
  IndexId docs = index.Locate("C:\\Docs")->folder;
  auto states = [&] {
    std::vector<SourceState> s;
    for (IndexId id : index.FolderAt(docs).files) s.push_back(index.FileAt(id).source);
    return s;
  };
  using enum SourceState;
  EXPECT_THAT(states(), ElementsAre(Unknown, Unknown));  // gone.txt, Report.docx
  index.MarkSources(docs, 5, {});                        // not listable: nothing known
  EXPECT_THAT(states(), ElementsAre(Unknown, Unknown));
  index.MarkSources(docs, 0, {FolderEntry{"report.DOCX"}, FolderEntry{"gone.txt", true}});
  EXPECT_THAT(states(), ElementsAre(Deleted, Present));  // a folder of that name is no file
  index.MarkSources(docs, 3, {});                        // the folder itself is gone
  EXPECT_THAT(states(), ElementsAre(Deleted, Deleted));
}

TEST(RestoreIndex, TellsAMissingBackupFolder) {
  FakeFileSystem fs;
  testing::LockedFileSystem locked(fs);
  RestoreIndexResult result = BuildRestoreIndex(locked, {"B:\\none", {}}, 2);
  EXPECT_EQ(result.error, testing::kPathNotFound);
  EXPECT_EQ(result.index.FileCount(), 0u);
}

}  // namespace
}  // namespace tv
