#include "backup/pass/pass_gate.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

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
      if (auto next = gate.Finished(); next.pass) runs.push_back(*next.pass);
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

// Other work (a restore), named by what it reports.
class NamedJob : public RunnerJob {
 public:
  explicit NamedJob(std::string name) : name(std::move(name)) {}
  void Run(JobProgress&) override {}
  void Finished() override {}
  std::string name;
};

std::string NameOf(const std::unique_ptr<RunnerJob>& job) {
  return job ? static_cast<NamedJob&>(*job).name : "";
}

// Other work takes the gate like a pass: it waits for the work running, in order, and behind the
// pass merged from the requests made meanwhile.
TEST(PassGate, OtherWorkTakesTheGateInTurn) {
  PassGate gate;
  EXPECT_EQ(NameOf(gate.Enter(std::make_unique<NamedJob>("first"))), "first");
  EXPECT_EQ(gate.Enter(std::make_unique<NamedJob>("second")), nullptr);
  EXPECT_FALSE(gate.Request(PassRequest::Full()));
  EXPECT_EQ(gate.Enter(std::make_unique<NamedJob>("third")), nullptr);
  PassGate::Next next = gate.Finished();
  ASSERT_TRUE(next.pass);  // the merged pass runs first
  EXPECT_TRUE(next.pass->full);
  EXPECT_EQ(next.job, nullptr);
  EXPECT_EQ(NameOf(gate.Finished().job), "second");
  EXPECT_EQ(NameOf(gate.Finished().job), "third");
  next = gate.Finished();
  EXPECT_FALSE(next.pass);
  EXPECT_EQ(next.job, nullptr);
  EXPECT_FALSE(gate.busy());
}

// The process is ending: nothing that waits runs any more.
TEST(PassGate, DropPendingDropsEverythingThatWaits) {
  PassGate gate;
  ASSERT_TRUE(gate.Request(PassRequest::Full()));
  gate.Request(PassRequest::Full());
  gate.Enter(std::make_unique<NamedJob>("restore"));
  gate.Hold(PassRequest::Of({{"C:\\Docs", false}}));
  gate.DropPending();
  PassGate::Next next = gate.Finished();
  EXPECT_FALSE(next.pass);
  EXPECT_EQ(next.job, nullptr);
  EXPECT_FALSE(gate.busy());
  EXPECT_FALSE(gate.HoldsPass());
}

// A pass held back (while the monitor is paused) waits, merged, until it is released, and never
// starts when the work before it ends; released, it is asked for like any request.
TEST(PassGate, AHeldPassWaitsUntilReleased) {
  const PassTarget docs{"C:\\Docs", false}, music{"C:\\Music", false};
  struct Case {
    const char* name;
    bool busyAtRelease;
  } cases[] = {{"released while idle", false}, {"released while work runs", true}};
  for (const auto& c : cases) {
    PassGate gate;
    EXPECT_FALSE(gate.HoldsPass()) << c.name;
    gate.Hold(PassRequest::Of({docs}));
    gate.Hold(PassRequest::Of({music, docs}));
    EXPECT_TRUE(gate.HoldsPass()) << c.name;
    ASSERT_TRUE(gate.Request(PassRequest::Full())) << c.name;  // Back up now, while paused
    EXPECT_FALSE(gate.Finished().pass) << c.name;              // the held pass stays held
    EXPECT_FALSE(gate.busy()) << c.name;
    if (c.busyAtRelease) {
      ASSERT_TRUE(gate.Enter(std::make_unique<NamedJob>("restore")));
    }
    std::optional<PassRequest> now = gate.ReleaseHeld();
    EXPECT_FALSE(gate.HoldsPass()) << c.name;
    std::optional<PassRequest> released = c.busyAtRelease ? gate.Finished().pass : now;
    EXPECT_EQ(now.has_value(), !c.busyAtRelease) << c.name;
    ASSERT_TRUE(released) << c.name;
    EXPECT_THAT(Described(released->targets),
                UnorderedElementsAre("C:\\Docs (files)", "C:\\Music (files)"))
        << c.name;
  }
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
