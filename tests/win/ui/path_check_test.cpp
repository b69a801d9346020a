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
    for (auto name : {"hidden", "system", "onlyhidden/h.txt"})
      SetFileAttributesW((root_ / name).c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  static void CreateFileOf(const fs::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  static void MarkAs(const fs::path& path, DWORD attribute) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attribute));
    ASSERT_TRUE(GetFileAttributesW(path.c_str()) & attribute) << path;
  }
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
      {"missing", PathCheckResult::kFails},
      {"missing\\deeper", PathCheckResult::kFails},
      {"hidden", PathCheckResult::kFails},
      {"system", PathCheckResult::kFails},
      {"onlyhidden\\*.txt", PathCheckResult::kFails},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckBackUpPath(Path(c.relative)).outcome, c.outcome) << c.relative;
}

}  // namespace
}  // namespace tv::ui
