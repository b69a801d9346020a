// Copies made on the pass's worker threads, on real files in a temp folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_walk.h"
#include "backup/pass/copy_pool.h"
#include "backup/temp_tree.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using namespace tv::testing;

constexpr int64_t kTime = 13'300'000'000;  // a fixed moment, in seconds since 1601

// The bytes of a file, whatever they are (ReadText is for text).
std::string ReadAll(const std::string& path) {
  win::UniqueHandle file(CreateFileW(win::ExtendedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return "<missing>";
  std::string content(GetFileSize(file.get(), nullptr), '\0');
  DWORD read = 0;
  ReadFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
  content.resize(read);
  return content;
}

// Every file below folder, with its full path.
void AllFiles(const std::string& folder, std::set<std::string>& found) {
  for (const auto& name : Names(folder)) {
    std::string path = folder + "\\" + name;
    if (GetFileAttributesW(win::ExtendedPath(path).c_str()) & FILE_ATTRIBUTE_DIRECTORY)
      AllFiles(path, found);
    else
      found.insert(path);
  }
}

// "d3", "f7.bin": a name with a number in it.
std::string Numbered(std::string_view prefix, int n, std::string_view suffix = "") {
  std::string name(prefix);
  name += std::to_string(n);
  name += suffix;
  return name;
}

class PooledCopyTest : public SourceAndBackupTest {
 protected:
  // Contents of every size the copy loop treats differently: empty, small, several buffers.
  std::string Content(int i) {
    static const size_t sizes[] = {0, 1, 2048, 256 * 1024, 700'001};
    std::string text(sizes[i % 5], '\0');
    for (auto& c : text) c = static_cast<char>(rng());
    return text;
  }
  void Put(const std::string& relative, const std::string& text, int64_t time) {
    WriteText(source + "\\" + relative, text);
    SetModifiedSeconds(source + "\\" + relative, time);
    written[relative] = text;
  }
  PassReport Pass() {
    CopyPool pool(4);
    return BackupWalk(files, progress, &pool).RunTargets(WholeTrees({source}), backup);
  }
  void ExpectCopiesMatch() {
    for (const auto& [relative, text] : written) {
      EXPECT_EQ(ReadAll(CopyOf(relative)), text) << relative;
      EXPECT_EQ(ModifiedSeconds(CopyOf(relative)), ModifiedSeconds(source + "\\" + relative))
          << relative;
    }
    // Nothing else in the backup: no temporary file left behind.
    std::set<std::string> expected, found;
    for (const auto& [relative, text] : written) expected.insert(CopyOf(relative));
    AllFiles(backup, found);
    EXPECT_EQ(found, expected);
  }

  WinFileSystem files;
  NullProgress progress;
  std::mt19937 rng{9};
  std::map<std::string, std::string> written;
};

TEST_F(PooledCopyTest, CopiesAreCompleteAndKeepTheirTimes) {
  for (int folder = 0; folder < 6; ++folder) {
    std::string name = Numbered("d", folder);
    MakeFolders(source + "\\" + name);
    for (int i = 0; i < 10; ++i)
      Put(name + "\\" + Numbered("f", i, ".bin"), Content(folder + i), kTime + folder * 10 + i);
  }
  PassReport first = Pass();
  EXPECT_EQ(first.filesCopied, 60);
  EXPECT_TRUE(first.Clean());
  ExpectCopiesMatch();

  // Changed files replace their older copies; the others are left alone.
  for (int folder = 0; folder < 6; folder += 2)
    Put(Numbered("d", folder, "\\f3.bin"), Content(folder + 4), kTime + 1000);
  PassReport second = Pass();
  EXPECT_EQ(second.filesCopied, 3);
  ExpectCopiesMatch();
  EXPECT_EQ(Pass().filesCopied, 0);
}

TEST_F(PooledCopyTest, AFailureInAWorkerIsReportedAndTheOthersAreCopied) {
  for (int i = 0; i < 20; ++i) Put(Numbered("f", i, ".bin"), Content(i), kTime);
  std::string locked = source + "\\f7.bin";
  PassReport report;
  {
    win::UniqueHandle lock(CreateFileW(win::ExtendedPath(locked).c_str(), GENERIC_READ, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    report = Pass();
  }
  EXPECT_EQ(report.filesCopied, 19);
  EXPECT_THAT(report.failures, ElementsAre(Field(&PassFailure::path, locked)));
  EXPECT_EQ(ReadText(CopyOf("f7.bin")), "<missing>");
  written.erase("f7.bin");
  ExpectCopiesMatch();
  EXPECT_EQ(Pass().filesCopied, 1);  // released: the next pass takes it
}

}  // namespace
}  // namespace tv
