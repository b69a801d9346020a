#include "backup/pass_gate.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(PassGate, RequestsDuringAPassGiveExactlyOneMorePass) {
  struct Case {
    int requestsInFirstPass;
    int expectedPasses;
  } cases[] = {{0, 1}, {1, 2}, {2, 2}, {25, 2}};
  for (const auto& c : cases) {
    PassGate gate;
    int passes = 0, depth = 0, deepest = 0;
    gate.Run([&] {
      ++passes;
      deepest = std::max(deepest, ++depth);
      if (passes == 1)
        for (int i = 0; i < c.requestsInFirstPass; ++i) gate.Run([&] { ++passes; });
      --depth;
    });
    EXPECT_EQ(passes, c.expectedPasses) << c.requestsInFirstPass;
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(gate.running());
  }
}

TEST(PassGate, ARequestDuringTheExtraPassGivesAnotherOne) {
  PassGate gate;
  int passes = 0;
  gate.Run([&] {
    if (++passes < 4) gate.Run([] {});
  });
  EXPECT_EQ(passes, 4);
}

TEST(PassGate, OpensAgainAfterAPass) {
  PassGate gate;
  int passes = 0;
  gate.Run([&] { ++passes; });
  gate.Run([&] { ++passes; });
  EXPECT_EQ(passes, 2);
}

}  // namespace
}  // namespace tv
