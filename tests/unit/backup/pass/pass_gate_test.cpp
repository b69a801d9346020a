#include "backup/pass/pass_gate.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tv {
namespace {

using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// "folder (tree)" or "folder (files)", to compare and print.
std::vector<std::string> Described(const std::vector<PassTarget>& targets) {
  std::vector<std::string> out;
  for (const auto& t : targets) out.push_back(t.folder + (t.wholeTree ? " (tree)" : " (files)"));
  return out;
}

// Drives the gate as the runner does: a request either starts now or waits; each finished piece
// of work hands back what to run next. `during` runs while a pass is running.
struct Driver {
  PassGate gate;
  std::vector<PassRequest> runs;
  std::function<void(size_t pass)> during;
  size_t finished = 0;

  void Ask(const PassRequest& request) {
    if (auto now = gate.Request(request)) runs.push_back(*now);
  }
  // Lets every started pass run to its end, asking for more while it runs.
  void RunAll() {
    for (; finished < runs.size(); ++finished) {
      EXPECT_TRUE(gate.busy());
      if (during) during(finished);
      if (auto next = gate.Finished()) runs.push_back(*next);
    }
    EXPECT_FALSE(gate.busy());
  }
};

TEST(PassGate, RequestsDuringAPassGiveExactlyOneMorePass) {
  struct Case {
    int requestsInFirstPass;
    size_t expectedPasses;
  } cases[] = {{0, 1}, {1, 2}, {2, 2}, {25, 2}};
  for (const auto& c : cases) {
    Driver driver;
    driver.during = [&](size_t pass) {
      if (pass == 0)
        for (int i = 0; i < c.requestsInFirstPass; ++i) driver.Ask(PassRequest::Full());
    };
    driver.Ask(PassRequest::Full());
    EXPECT_EQ(driver.runs.size(), 1u);  // the others wait for it
    driver.RunAll();
    EXPECT_EQ(driver.runs.size(), c.expectedPasses) << c.requestsInFirstPass;
  }
}

TEST(PassGate, ARequestDuringTheExtraPassGivesAnotherOne) {
  Driver driver;
  driver.during = [&](size_t pass) {
    if (pass < 3) driver.Ask(PassRequest::Full());
  };
  driver.Ask(PassRequest::Full());
  driver.RunAll();
  EXPECT_EQ(driver.runs.size(), 4u);
}

TEST(PassGate, OpensAgainAfterAPassAndAnEmptyRequestRunsNothing) {
  Driver driver;
  driver.Ask(PassRequest::Full());
  driver.RunAll();
  driver.Ask(PassRequest::Of({{"C:\\Docs", false}}));
  driver.RunAll();
  driver.Ask(PassRequest::Of({}));  // nothing asked, nothing run
  EXPECT_FALSE(driver.gate.busy());
  EXPECT_EQ(driver.runs.size(), 2u);
}

// Other work (a restore) takes the gate like a pass: requests made meanwhile wait for it, and it
// waits for the pass running.
TEST(PassGate, OtherWorkTakesTheGateInTurn) {
  PassGate gate;
  EXPECT_TRUE(gate.TryEnter());
  EXPECT_FALSE(gate.TryEnter());
  EXPECT_FALSE(gate.Request(PassRequest::Full()));
  auto next = gate.Finished();
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->full);
  EXPECT_FALSE(gate.TryEnter());  // the merged pass runs now
  EXPECT_FALSE(gate.Finished());
  EXPECT_TRUE(gate.TryEnter());
  gate.Request(PassRequest::Full());
  gate.DropPending();  // the process is ending
  EXPECT_FALSE(gate.Finished());
  EXPECT_FALSE(gate.busy());
}

// What the requests made during a first pass give as the one pass after it.
TEST(PassGate, RequestsDuringAPassAreMergedIntoTheNextOne) {
  const PassTarget docsFiles{"C:\\Docs", false}, docsTree{"C:\\Docs", true},
      subFiles{"C:\\Docs\\Sub", false}, musicFiles{"C:\\Music", false};
  struct Case {
    const char* name;
    PassRequest first;
    std::vector<PassRequest> during;
    bool nextFull;
    std::vector<PassTarget> nextTargets;
  } cases[] = {
      {"targets gather",
       PassRequest::Of({docsFiles}),
       {PassRequest::Of({subFiles}), PassRequest::Of({musicFiles})},
       false,
       {subFiles, musicFiles}},
      {"same folder once",
       PassRequest::Full(),
       {PassRequest::Of({docsFiles}), PassRequest::Of({{"c:\\docs\\", false}})},
       false,
       {docsFiles}},
      {"a tree absorbs what lies inside it",
       PassRequest::Full(),
       {PassRequest::Of({subFiles, docsFiles}), PassRequest::Of({docsTree}),
        PassRequest::Of({subFiles})},
       false,
       {docsTree}},
      {"a full request during a targeted pass",
       PassRequest::Of({docsFiles}),
       {PassRequest::Of({musicFiles}), PassRequest::Full(), PassRequest::Of({subFiles})},
       true,
       {}},
      {"a targeted request during a full pass stays targeted",
       PassRequest::Full(),
       {PassRequest::Of({musicFiles})},
       false,
       {musicFiles}},
  };
  for (const auto& c : cases) {
    Driver driver;
    driver.during = [&](size_t pass) {
      if (pass == 0)
        for (const auto& more : c.during) driver.Ask(more);
    };
    driver.Ask(c.first);
    driver.RunAll();
    ASSERT_EQ(driver.runs.size(), 2u) << c.name;
    EXPECT_EQ(driver.runs[1].full, c.nextFull) << c.name;
    EXPECT_THAT(Described(driver.runs[1].targets),
                UnorderedElementsAreArray(Described(c.nextTargets)))
        << c.name;
  }
}

TEST(MergeTargets, KeepsOneEntryPerFolderAndLetsTreesAbsorb) {
  std::vector<PassTarget> targets;
  MergeTargets(targets, {{"C:\\Docs\\a", false}, {"C:\\Docs2", false}, {"C:\\Docs\\a", true}});
  EXPECT_THAT(Described(targets), UnorderedElementsAre("C:\\Docs2 (files)", "C:\\Docs\\a (tree)"));
  // C:\Docs2 is not inside C:\Docs.
  MergeTargets(targets, {{"C:\\Docs", true}});
  EXPECT_THAT(Described(targets), UnorderedElementsAre("C:\\Docs2 (files)", "C:\\Docs (tree)"));
  MergeTargets(targets, {{"C:\\Docs\\b\\c", false}, {"C:\\Docs2\\x", false}});
  EXPECT_EQ(targets.size(), 3u);
}

}  // namespace
}  // namespace tv
