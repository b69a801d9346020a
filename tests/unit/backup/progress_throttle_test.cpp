#include "backup/progress_throttle.h"

#include <gtest/gtest.h>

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
