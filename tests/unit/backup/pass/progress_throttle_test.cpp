#include "backup/pass/progress_throttle.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tv {
namespace {

using namespace std::chrono_literals;

TEST(ProgressThrottle, FirstCallThenOncePerInterval) {
  std::chrono::steady_clock::time_point now{1h};
  ProgressThrottle throttle(50ms, [&] { return now; });
  struct Step {
    std::chrono::milliseconds advance;
    bool due;
  } steps[] = {
      {0ms, true},                   // the first folder always paints and yields
      {0ms, false},                  // folders in quick succession do not
      {49ms, false},                 // 49 ms since the last yield
      {1ms, true},                   // 50 ms
      {30ms, false},                 // counted from the last yield, not the last call
      {30ms, true},  {500ms, true},  // a long folder: the next one yields at once
      {-10s, true},  // the clock went back: yield rather than wait for it to catch up
      {10ms, false},
  };
  int i = 0;
  for (const auto& step : steps) {
    now += step.advance;
    EXPECT_EQ(throttle.Due(), step.due) << "step " << i;
    ++i;
  }
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

using namespace std::chrono_literals;

// The folder a pass enters, posted from its worker: the first at once, then the latest at most
// every 50 ms, and nothing when it has not changed since the last one posted.
TEST(PostedProgress, PostsTheLatestLabelAtMostOncePerInterval) {
  std::chrono::steady_clock::time_point now{1h};
  std::vector<std::string> posted;
  PassStop stop;
  PostedProgress progress([&](std::string label) { posted.push_back(std::move(label)); }, stop,
                          50ms, [&] { return now; });
  struct Step {
    const char* folder;  // nullptr: a yield while waiting for copies, no new folder
    std::chrono::milliseconds later;
    std::vector<std::string> postedSoFar;
  } steps[] = {
      {"C:\\A", 0ms, {"C:\\A"}},
      {"C:\\A\\1", 10ms, {"C:\\A"}},
      {"C:\\A\\2", 20ms, {"C:\\A"}},
      {"C:\\A\\3", 20ms, {"C:\\A", "C:\\A\\3"}},  // 50 ms on: the folder entered last
      {nullptr, 70ms, {"C:\\A", "C:\\A\\3"}},     // the same folder is not posted again
      {"C:\\B & C", 0ms, {"C:\\A", "C:\\A\\3", "C:\\B & C"}},
  };
  for (const auto& step : steps) {
    now += step.later;
    if (step.folder) progress.SetLabel(step.folder);
    progress.HandlePendingEvents();
    EXPECT_EQ(posted, step.postedSoFar) << (step.folder ? step.folder : "(wait)");
  }
  EXPECT_FALSE(progress.StopRequested());
  stop.Request();
  EXPECT_TRUE(progress.StopRequested());
}

}  // namespace
}  // namespace tv
