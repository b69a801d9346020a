#include "backup/verify/rolling_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

#include "settings/memory_store.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1'800'000'000;

std::vector<std::string> Copies(int count, int from = 0) {
  std::vector<std::string> copies;
  for (int i = from; i < from + count; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "c\\docs\\f%05d.txt", i);
    copies.push_back(key);
  }
  return copies;
}

struct Passes {
  const char* what;
  int copies;
  int64_t every;      // seconds between passes
  int64_t wobble;     // a pass comes up to this much later, in a fixed pattern
  int addedPerDay;    // new copies (with keys spread over the order) each day
  int removedPerDay;  // copies gone each day
};

// Every copy's longest time unread (since it was added or last read) over 120 days of passes,
// the state written and read back between slices as a new process would; and the largest slice
// against the copies there were.
struct Outcome {
  int64_t longestUnread = 0;
  bool overShare = false;
  int64_t read = 0;
};

Outcome RunPasses(const Passes& p) {
  std::map<std::string, int64_t> lastRead;
  for (const auto& copy : Copies(p.copies)) lastRead[copy] = kStart;
  std::vector<std::string> copies = Copies(p.copies);
  RollingState state;
  Outcome out;
  int next = p.copies;
  int64_t lastDay = 0, t = kStart;
  auto unread = [&](int64_t since) { out.longestUnread = std::max(out.longestUnread, t - since); };
  for (int64_t n = 0; t < kStart + 120 * kDay; ++n) {
    t = kStart + n * p.every + (n * 7919) % (p.wobble + 1);
    for (; lastDay < (t - kStart) / kDay; ++lastDay) {
      for (int i = 0; i < p.removedPerDay && !lastRead.empty(); ++i) {
        auto gone = std::next(lastRead.begin(), (i * 37 + lastDay) % lastRead.size());
        unread(gone->second);
        lastRead.erase(gone);
      }
      for (int i = 0; i < p.addedPerDay; ++i, ++next) {
        // Keys that fall behind and ahead of the position alike.
        char key[40];
        std::snprintf(key, sizeof key, "c\\docs\\f%05d-%d.txt", (next * 7907) % p.copies, next);
        lastRead[key] = t;
      }
      copies.clear();
      for (const auto& entry : lastRead) copies.push_back(entry.first);
    }
    SlicePlan plan = PlanSlice(copies, state, t);
    if (static_cast<int64_t>(plan.copies.size()) * kRollingShare >
        static_cast<int64_t>(copies.size()) + kRollingShare - 1)
      out.overShare = true;
    for (const auto& copy : plan.copies) {
      unread(lastRead[copy]);
      lastRead[copy] = t;
    }
    out.read += static_cast<int64_t>(plan.copies.size());
    state =
        *ParseRollingState(SerializeRollingState(AfterSlice(state, plan, plan.copies.size(), t)));
  }
  for (const auto& entry : lastRead) unread(entry.second);
  return out;
}

TEST(RollingCheck, EveryCopyIsReadWithin30DaysUnderPassesOfEachKind) {
  const Passes cases[] = {
      {"a pass a day", 3000, kDay, 0, 0, 0},
      {"a pass a day, an hour late or early", 3000, kDay - 1800, 3600, 0, 0},
      {"three passes a day", 3000, kDay / 3, 600, 0, 0},
      {"a pass every 5 minutes", 3000, 300, 120, 0, 0},
      {"few copies, passes every hour", 7, 3600, 0, 0, 0},
      {"copies added and removed, three passes a day", 3000, kDay / 3, 600, 40, 25},
      {"copies added and removed, a pass every 10 minutes", 3000, 600, 60, 40, 25},
      {"a growing backup, every hour", 500, 3600, 0, 60, 0},
  };
  for (const auto& c : cases) {
    Outcome out = RunPasses(c);
    EXPECT_LE(out.longestUnread, 30 * kDay) << c.what;
    EXPECT_GT(out.longestUnread, 20 * kDay) << c.what << ": read no more than the pace asks";
    EXPECT_FALSE(out.overShare) << c.what;
  }
}

TEST(RollingCheck, ABusyDayGivesAFewSlicesNotOnePerPass) {
  RollingState state;
  std::vector<std::string> copies = Copies(3000);
  int slices = 0;
  for (int64_t t = kStart; t < kStart + 10 * kDay; t += 300) {
    if (!SliceMayBeDue(state, t)) continue;
    SlicePlan plan = PlanSlice(copies, state, t);
    slices += !plan.copies.empty();
    state = AfterSlice(state, plan, plan.copies.size(), t);
  }
  EXPECT_GE(slices, 10);
  EXPECT_LE(slices, 60);
}

TEST(RollingCheck, ASliceGoesOnAfterTheLastCopyReadAlsoInANewProcess) {
  std::vector<std::string> copies = Copies(90);  // 3 a slice at most
  RollingState state;
  state.position = copies[40];
  state.lastSlice = kStart - 2 * kDay;
  state.copies = 90;
  SlicePlan plan = PlanSlice(copies, state, kStart);
  EXPECT_THAT(plan.copies, ElementsAre(copies[41], copies[42], copies[43]));
  // Stopped (the 30 s, Exit, a kill after the state was kept) after one copy: the next goes on
  // from the copy after it, the rest still owed.
  std::optional<RollingState> reloaded =
      ParseRollingState(SerializeRollingState(AfterSlice(state, plan, 1, kStart)));
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->position, copies[41]);
  EXPECT_THAT(PlanSlice(copies, *reloaded, kStart + 3600).copies,
              ElementsAre(copies[42], copies[43], copies[44]));
  // The position's copy removed meanwhile: the one after its place.
  std::vector<std::string> fewer = copies;
  fewer.erase(fewer.begin() + 41);
  EXPECT_EQ(PlanSlice(fewer, *reloaded, kStart + 3600).copies.front(), copies[42]);
  // At the end of the order, round to the first.
  reloaded->position = copies[89];
  EXPECT_EQ(PlanSlice(copies, *reloaded, kStart + 3600).copies.front(), copies[0]);
}

TEST(RollingCheck, TheStateReadsBackAndADamagedOneIsNone) {
  RollingState state{"c\\my docs\\a b.txt", kStart, -0.25, 1234};
  EXPECT_EQ(ParseRollingState(SerializeRollingState(state)), state);
  RollingState first;
  EXPECT_EQ(ParseRollingState(SerializeRollingState(first)), first);
  for (const char* damaged : {"", "x 0 0 ", "1 0", "1 zz 3 a", "-5 0 1 a", "1 0.5 -2 a"})
    EXPECT_EQ(ParseRollingState(damaged), std::nullopt) << damaged;
}

TEST(RollingCheck, TheStateIsKeptInTheProgramsStateAndADamagedOneStartsAgain) {
  MemoryStore store;
  EXPECT_EQ(LoadRollingState(store), RollingState{});
  RollingState state{"c\\a.txt", kStart, 1.5, 40};
  SaveRollingState(store, state);
  EXPECT_EQ(LoadRollingState(store), state);
  store.Write("Tessvale\\State", "RollingCheck", "garbled");
  EXPECT_EQ(LoadRollingState(store), RollingState{});
}

TEST(RollingCheck, NothingDueWithNoCopiesOrRightAfterASlice) {
  EXPECT_THAT(PlanSlice({}, RollingState{}, kStart).copies, IsEmpty());
  std::vector<std::string> copies = Copies(3000);
  RollingState state;
  EXPECT_TRUE(SliceMayBeDue(state, kStart));
  SlicePlan plan = PlanSlice(copies, state, kStart);
  EXPECT_EQ(plan.copies.size(), 100u);
  state = AfterSlice(state, plan, plan.copies.size(), kStart);
  EXPECT_FALSE(SliceMayBeDue(state, kStart + 60));
  EXPECT_THAT(PlanSlice(copies, state, kStart + 60).copies, IsEmpty());
  EXPECT_TRUE(SliceMayBeDue(state, kStart + kDay));
}

TEST(RollingCheck, RecordedCopiesAreInKeyOrder) {
  CopyRecord record;
  record.contents["c\\b"]["z.txt"] = {};
  record.contents["c\\a"]["y.txt"] = {};
  record.contents["c\\a"]["x.txt"] = {};
  EXPECT_THAT(RecordedCopies(record), ElementsAre("c\\a\\x.txt", "c\\a\\y.txt", "c\\b\\z.txt"));
}

}  // namespace
}  // namespace tv
