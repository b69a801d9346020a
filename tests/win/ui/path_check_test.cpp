/*
 * Tests CheckBackUpPath and CreateBackUpFolder against a tree under the temporary folder. SetUp
 * builds visible, empty, hidden and system folders and a folder holding only a hidden file, and
 * TearDown clears those attributes before removing the tree. A table of cases checks which paths
 * and patterns pass, fail or count as missing. A second test checks that a missing folder reports
 * whether its parent exists and can be created exactly once.
 */
#include <windows.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/win/text_win.h"
#include "ui/path_check_win.h"

namespace tv::ui {
namespace {

namespace fs = std::filesystem;

class PathCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id in the name keeps test runs in separate processes from sharing one tree.
    root_ = fs::path(temp) / ("tv-path-check-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(root_ / "visible");
    fs::create_directories(root_ / "empty");
    fs::create_directories(root_ / "hidden");
    fs::create_directories(root_ / "system");
    fs::create_directories(root_ / "onlyhidden");
    CreateFileOf(root_ / "file.txt");
    CreateFileOf(root_ / "onlyhidden" / "h.txt");
    MarkAs(root_ / "hidden", FILE_ATTRIBUTE_HIDDEN);
    MarkAs(root_ / "system", FILE_ATTRIBUTE_SYSTEM);
    MarkAs(root_ / "onlyhidden" / "h.txt", FILE_ATTRIBUTE_HIDDEN);
  }
  void TearDown() override {
    // The attributes set in SetUp are reset to normal before remove_all runs on the tree.
    for (auto name : {"hidden", "system", "onlyhidden/h.txt"})
      SetFileAttributesW((root_ / name).c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  static void CreateFileOf(const fs::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // An ASSERT here returns only from this helper, so SetUp carries on after a failure.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  static void MarkAs(const fs::path& path, DWORD attribute) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attribute));
    // Reading the attribute back confirms that the file system really applied it.
    ASSERT_TRUE(GetFileAttributesW(path.c_str()) & attribute) << path;
  }
  // CheckBackUpPath takes narrow strings, so the wide path is converted through win::Narrow.
  std::string Path(const char* relative) const { return win::Narrow((root_ / relative).wstring()); }
  fs::path root_;
};

TEST_F(PathCheck, VisibleEntriesCountHiddenAndSystemOnesDoNot) {
  struct Case {
    const char* relative;
    PathCheckResult::Outcome outcome;
  };
  const Case cases[] = {
      {"visible", PathCheckResult::kPasses},
      {"file.txt", PathCheckResult::kPasses},  // an ordinary file passes too
      {"vis*", PathCheckResult::kPasses},      // a pattern matching a visible entry
      {"empty\\", PathCheckResult::kPasses},   // its "." and ".." count as folders
      {"missing", PathCheckResult::kMissing},
      {"missing\\deeper", PathCheckResult::kMissing},
      {"nothing*", PathCheckResult::kFails},  // a pattern is never a folder to make
      {"hidden", PathCheckResult::kFails},
      {"system", PathCheckResult::kFails},
      {"onlyhidden\\*.txt", PathCheckResult::kFails},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckBackUpPath(Path(c.relative)).outcome, c.outcome) << c.relative;
}

TEST_F(PathCheck, AMissingFolderTellsWhetherItCanBeMadeAndIsMadeOnRequest) {
  PathCheckResult missing = CheckBackUpPath(Path("missing"));
  EXPECT_EQ(missing.outcome, PathCheckResult::kMissing);
  EXPECT_TRUE(missing.parentExists);
  EXPECT_FALSE(CheckBackUpPath(Path("missing\\deeper")).parentExists);
  // A trailing separator on a missing folder still gives kMissing.
  EXPECT_FALSE(CheckBackUpPath(Path("missing\\")).outcome != PathCheckResult::kMissing);
  EXPECT_EQ(CreateBackUpFolder(Path("missing")), std::nullopt);
  EXPECT_EQ(CheckBackUpPath(Path("missing")).outcome, PathCheckResult::kPasses);
  // A second creation of the same folder returns a Failure carrying ERROR_ALREADY_EXISTS.
  std::optional<Failure> again = CreateBackUpFolder(Path("missing"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->code, ERROR_ALREADY_EXISTS);
}

}  // namespace
}  // namespace tv::ui
