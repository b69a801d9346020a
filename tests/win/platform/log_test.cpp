// The user's log under Wine: stamped UTF-8 lines, rotation at its size with one previous file,
// writers at the same time, and a log that cannot be written.
#include <windows.h>

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/win/log_win.h"
#include "platform/win/text_win.h"

namespace tv::win {
namespace {

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::wstring& path, const std::string& data) {
  std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << data;
}

// The lines of a log, without the UTF-8 mark and the time stamps.
std::vector<std::string> Lines(const std::wstring& path) {
  std::string text = ReadAll(path);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  static const std::regex stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$)");
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::smatch match;
    std::string line = text.substr(start, end - start);
    lines.push_back(std::regex_match(line, match, stamped) ? match[1].str() : "UNSTAMPED " + line);
  }
  EXPECT_EQ(start, text.size()) << "the log ends in a whole line";
  return lines;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(log.empty());
    Clear();
  }
  void TearDown() override { Clear(); }
  void Clear() {
    DeleteFileW(log.c_str());
    DeleteFileW(previous.c_str());
    RemoveDirectoryW(log.c_str());
  }
  std::wstring log = LogFilePath();
  std::wstring previous = log + L".1";
};

TEST_F(LogTest, LinesAreStampedUtf8WithOneMarkAtTheStart) {
  EXPECT_NE(log.find(L"\\Marrowick\\Tessvale\\Tessvale.log"), std::wstring::npos);
  AppendLogLine("Отчёт 日本 C:\\Docs");
  AppendLogLine("a text with\r\na line break");
  std::vector<std::string> pass{"pass line", "failure one", "failure two"};
  AppendLogLines(pass);
  EXPECT_EQ(ReadAll(log).rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_EQ(Lines(log),
            (std::vector<std::string>{"Отчёт 日本 C:\\Docs", "a text with  a line break",
                                      "pass line", "failure one", "failure two"}));
}

TEST_F(LogTest, PastItsSizeTheLogBecomesThePreviousOneAndOnlyOneIsKept) {
  struct Step {
    size_t filledTo;  // bytes in the log before the line is appended
    bool rotates;
  } steps[] = {
      {kLogRotateBytes - 1000, false},  // the line still fits
      {kLogRotateBytes - 10, true},
      {kLogRotateBytes, true},  // replaces the previous file of the step before
  };
  for (const auto& step : steps) {
    std::string old(step.filledTo, 'x');
    WriteAll(log, old);
    AppendLogLine("new line");
    if (step.rotates) {
      EXPECT_EQ(ReadAll(previous), old) << step.filledTo;
      EXPECT_EQ(Lines(log), std::vector<std::string>{"new line"}) << step.filledTo;
    } else {
      EXPECT_EQ(ReadAll(log).substr(0, old.size()), old) << step.filledTo;
      EXPECT_LE(ReadAll(log).size(), static_cast<size_t>(kLogRotateBytes));
    }
  }
}

TEST_F(LogTest, WritersAtTheSameTimeLoseNoLineAndNeverMixTheirLines) {
  // Two writers append more than the log's size: the log rotates once while they write.
  constexpr int kPasses = 500;
  const std::string filler(1500, 'f');
  auto writer = [&](char who) {
    for (int i = 0; i < kPasses; ++i) {
      std::string id = std::to_string(i).insert(0, 1, who);
      std::vector<std::string> lines{"pass " + id + " " + filler, "failure " + id};
      AppendLogLines(lines);
    }
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();

  std::vector<std::string> all = Lines(previous), current = Lines(log);
  EXPECT_FALSE(all.empty()) << "rotated once";
  all.insert(all.end(), current.begin(), current.end());
  std::set<std::string> seen;
  ASSERT_EQ(all.size(), 2u * 2 * kPasses);
  for (size_t i = 0; i < all.size(); i += 2) {
    std::string id = all[i].substr(5, all[i].find(' ', 5) - 5);
    EXPECT_EQ(all[i], "pass " + id + " " + filler);
    EXPECT_EQ(all[i + 1], "failure " + id);  // a pass's lines stay together
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 2u * kPasses);
}

TEST_F(LogTest, ALogThatCannotBeWrittenOrRotatedIsPassedOver) {
  // Held open by a program that allows no renaming: no rotation, but the line is still written.
  WriteAll(log, std::string(kLogRotateBytes, 'x'));
  HANDLE viewer = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  AppendLogLine("still written");
  CloseHandle(viewer);
  EXPECT_EQ(GetFileAttributesW(previous.c_str()), INVALID_FILE_ATTRIBUTES);
  std::string text = ReadAll(log);
  EXPECT_EQ(text.substr(text.size() - 15), "still written\r\n");

  // A folder where the log should be: nothing written, nothing thrown, the caller goes on.
  DeleteFileW(log.c_str());
  ASSERT_TRUE(CreateDirectoryW(log.c_str(), nullptr));
  AppendLogLine("lost");
  EXPECT_NE(GetFileAttributesW(log.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace
}  // namespace tv::win
