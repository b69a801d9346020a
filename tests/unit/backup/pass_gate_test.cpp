/*
 * Checks that PassGate runs one pass at a time. A Run made while a pass is under way does not call
 * its own callback; it is folded into a single extra pass, run by calling the first callback again
 * after it returns, and the gate is free once that pass ends. The extra pass is full if any
 * request made during the pass was full. Otherwise its targets are gathered by MergeTargets, which
 * keeps one entry per folder, ignoring case and a trailing backslash, and lets a whole-tree target
 * absorb the folders inside it.
 */
#include "backup/pass_gate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tv {
namespace {

using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// "folder (tree)" or "folder (files)", to compare and print.
std::vector<std::string> Described(const std::vector<PassTarget>& targets) {
  // Order is dropped on purpose: callers compare these strings with the Unordered matchers.
  std::vector<std::string> out;
  for (const auto& t : targets) out.push_back(t.folder + (t.wholeTree ? " (tree)" : " (files)"));
  return out;
}

TEST(PassGate, RequestsDuringAPassGiveExactlyOneMorePass) {
  struct Case {
    int requestsInFirstPass;
    int expectedPasses;
  } cases[] = {{0, 1}, {1, 2}, {2, 2}, {25, 2}};
  for (const auto& c : cases) {
    PassGate gate;
    int passes = 0, depth = 0, deepest = 0;
    // depth rises on entry and falls on exit, so deepest stays 1 only if the extra pass starts
    // after this callback has returned rather than inside it. The nested callbacks must never be
    // called.
    gate.Run(PassRequest::Full(), [&](const PassRequest&) {
      ++passes;
      deepest = std::max(deepest, ++depth);
      if (passes == 1)
        for (int i = 0; i < c.requestsInFirstPass; ++i)
          gate.Run(PassRequest::Full(), [&](const PassRequest&) { ADD_FAILURE() << "nested"; });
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
  gate.Run(PassRequest::Full(), [&](const PassRequest&) {
    // Each pass asks for one more until passes reaches 4, so a request made during an extra pass
    // earns yet another pass: 4 runs in all.
    if (++passes < 4) gate.Run(PassRequest::Full(), [](const PassRequest&) {});
  });
  EXPECT_EQ(passes, 4);
}

TEST(PassGate, OpensAgainAfterAPass) {
  PassGate gate;
  int passes = 0;
  auto count = [&](const PassRequest&) { ++passes; };
  gate.Run(PassRequest::Full(), count);
  gate.Run(PassRequest::Of({{"C:\\Docs", false}}), count);
  gate.Run(PassRequest::Of({}), count);  // nothing asked, nothing run
  EXPECT_EQ(passes, 2);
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
    PassGate gate;
    std::vector<PassRequest> runs;
    gate.Run(c.first, [&](const PassRequest& request) {
      runs.push_back(request);
      // Only the first run makes the requests, so runs[1] holds exactly what the gate merged from
      // them.
      if (runs.size() == 1)
        for (const auto& more : c.during) gate.Run(more, [](const PassRequest&) {});
    });
    ASSERT_EQ(runs.size(), 2u) << c.name;
    EXPECT_EQ(runs[1].full, c.nextFull) << c.name;
    EXPECT_THAT(Described(runs[1].targets), UnorderedElementsAreArray(Described(c.nextTargets)))
        << c.name;
  }
}

TEST(MergeTargets, KeepsOneEntryPerFolderAndLetsTreesAbsorb) {
  std::vector<PassTarget> targets;
  // The later tree entry for C:\Docs\a replaces its files entry, leaving two folders.
  MergeTargets(targets, {{"C:\\Docs\\a", false}, {"C:\\Docs2", false}, {"C:\\Docs\\a", true}});
  EXPECT_THAT(Described(targets), UnorderedElementsAre("C:\\Docs2 (files)", "C:\\Docs\\a (tree)"));
  // C:\Docs2 is not inside C:\Docs.
  MergeTargets(targets, {{"C:\\Docs", true}});
  EXPECT_THAT(Described(targets), UnorderedElementsAre("C:\\Docs2 (files)", "C:\\Docs (tree)"));
  // C:\Docs\b\c lies inside the C:\Docs tree and is absorbed, while C:\Docs2\x is new, so the
  // count goes from 2 to 3.
  MergeTargets(targets, {{"C:\\Docs\\b\\c", false}, {"C:\\Docs2\\x", false}});
  EXPECT_EQ(targets.size(), 3u);
}

}  // namespace
}  // namespace tv
