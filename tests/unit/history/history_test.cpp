/*
 * Tests the history file and the History class over it. Each record is one line led by a 16-digit
 * hex checksum over its tab-separated payload, so a torn or altered line decodes to nothing.
 * MemoryHistoryFile keeps the text in memory and counts rewrites, letting tests tear writes and
 * see when History rewrites instead of appending. Records past a count or an age limit are trimmed
 * by a rewrite, and the clock is passed in so ages are fixed.
 */
#include "history/history.h"

#include <gtest/gtest.h>
#include <string>

#include "history/memory_history_file.h"

namespace tv {
namespace {

// Every field is set away from its default so any field lost in encoding or decoding shows up as a
// mismatch.
HistoryRecord SamplePass() {
  HistoryRecord r;
  r.started = 1'800'000'000;
  r.finished = 1'800'000'042;
  r.mode = BackupMode::Immediately;
  r.cause = PassCause::MonitorStart;
  r.full = true;
  r.backupFolder = "F:\\Backup";
  r.folders = 12;
  r.filesSeen = 340;
  r.filesCopied = 5;
  r.leftOut = 2;
  r.failures = 2;
  r.versionsKept = 3;
  r.versionsRemoved = 7;
  r.outcome = HistoryOutcome::WithFailures;
  r.firstFailures = {"Could not copy: C:\\Docs\\a.txt (error 5: Access is denied.)",
                     "Could not read, the file is in use: C:\\Docs\\b.txt"};
  return r;
}

TEST(HistoryRecordTest, EveryFieldComesBackAsWritten) {
  struct Case {
    const char* name;
    HistoryRecord record;
  };
  HistoryRecord stopped = SamplePass();
  stopped.outcome = HistoryOutcome::Stopped;
  stopped.stopReason = "the program was closed";
  HistoryRecord restore = SamplePass();
  restore.kind = HistoryKind::Restore;
  restore.cause = PassCause::Other;
  restore.outcome = HistoryOutcome::Complete;
  restore.firstFailures.clear();
  HistoryRecord awkward = SamplePass();
  // Tabs, newlines and carriage returns would break the one-line, tab-separated format, and the
  // literal backslash-t checks that escape-like text is not unescaped.
  awkward.backupFolder = "\\\\nas\\back\tup\nnext\\t line\r";  // escapes and what looks like one
  awkward.firstFailures = {"", "ünïcødé \xE2\x82\xAC", "x=y\\"};
  HistoryRecord complete = SamplePass();
  complete.outcome = HistoryOutcome::Complete;
  complete.backupComplete = true;
  complete.full = false;
  complete.cause = PassCause::Change;
  HistoryRecord verify = SamplePass();
  verify.kind = HistoryKind::Verify;
  verify.cause = PassCause::Other;
  const Case cases[] = {{"with failures", SamplePass()},
                        {"stopped", stopped},
                        {"restore", restore},
                        {"verification", verify},
                        {"awkward texts", awkward},
                        {"complete pass of changes", complete}};
  for (const Case& c : cases) {
    std::string line = EncodeRecord(c.record);
    ASSERT_EQ(line.back(), '\n') << c.name;
    // The only newline is the terminator, so every embedded newline was escaped.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << c.name;
    std::optional<HistoryRecord> back = DecodeRecord(line.substr(0, line.size() - 1));
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(*back, c.record) << c.name;
  }
}

TEST(HistoryRecordTest, KeepsAtMostTheFirstFailures) {
  HistoryRecord r = SamplePass();
  r.firstFailures.assign(kHistoryFailures + 3, "Could not copy: C:\\x");
  std::string line = EncodeRecord(r);
  std::optional<HistoryRecord> back = DecodeRecord(line.substr(0, line.size() - 1));
  ASSERT_TRUE(back);
  // Encoding keeps only the first kHistoryFailures, so the three extra never reach the line.
  EXPECT_EQ(back->firstFailures.size(), kHistoryFailures);
}

TEST(HistoryRecordTest, ADamagedOrCutShortLineIsNoRecord) {
  std::string line = EncodeRecord(SamplePass());
  line.pop_back();
  std::string flipped = line;
  // Byte 40 lies past the 17-character checksum prefix, so the payload changes and no longer
  // matches its checksum.
  flipped[40] ^= 1;
  const std::string cases[] = {
      line.substr(0, line.size() / 2),   // a write cut short
      line.substr(0, 17),                // the checksum alone
      flipped,                           // one bit changed
      "",                                // an empty line
      "0000000000000000 v1\tkind=pass",  // a checksum that does not match
  };
  for (const std::string& damaged : cases) EXPECT_FALSE(DecodeRecord(damaged)) << damaged;
}

TEST(HistoryRecordTest, KeysOfALaterVersionArePassedOver) {
  // A line with its checksum over a payload holding a key this version does not know.
  std::string line = EncodeRecord(SamplePass());
  // Skips the 16 hex digits and the space at the front and the newline at the end, then adds a key
  // the decoder does not know.
  std::string payload = line.substr(17, line.size() - 18) + "\tlater=42";
  // Recompute by encoding through the public function: the checksum is over the payload only.
  HistoryRecord r = SamplePass();
  std::string encoded = EncodeRecord(r);
  EXPECT_TRUE(DecodeRecord(encoded.substr(0, encoded.size() - 1)));
  // The same payload with an extra key needs its own checksum: written by hand here.
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : payload) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char hex[17];
  snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  std::optional<HistoryRecord> back = DecodeRecord(std::string(hex) + " " + payload);
  ASSERT_TRUE(back);
  // The unknown key is ignored and every known field decodes as before.
  EXPECT_EQ(*back, r);
}

TEST(HistoryTest, AKillMidWriteLosesOnlyTheRecordBeingWritten) {
  MemoryHistoryFile file;
  History history(file, [] { return int64_t{1'800'000'100}; });
  HistoryRecord first = SamplePass();
  history.Add(first);
  std::string torn = EncodeRecord(SamplePass());
  // The fragment has no newline, so Read skips it, and the next Add still yields a readable record
  // after it, as the final count of two shows.
  file.text += torn.substr(0, torn.size() / 3);  // killed while writing the second
  EXPECT_EQ(History(file, [] { return int64_t{0}; }).Read().size(), 1u);
  HistoryRecord third = SamplePass();
  third.filesCopied = 99;
  History(file, [] { return int64_t{1'800'000'100}; }).Add(third);
  std::vector<HistoryRecord> records = History(file, [] { return int64_t{0}; }).Read();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], first);
  EXPECT_EQ(records[1], third);
}

HistoryRecord EndedAt(int64_t finished) {
  HistoryRecord r = SamplePass();
  r.started = finished - 10;
  r.finished = finished;
  return r;
}

TEST(HistoryTest, TrimsToTheLastThousandOnceTheSlackIsUsed) {
  MemoryHistoryFile file;
  int64_t now = 1'800'000'000;
  History history(file, [&] { return now; });
  // Trimming waits until the file holds kHistoryMaxRecords plus kHistoryTrimSlack, so these adds
  // only append and the one after them rewrites once.
  size_t added = kHistoryMaxRecords + kHistoryTrimSlack;
  for (size_t i = 0; i < added; ++i) history.Add(EndedAt(now - 1000 + static_cast<int64_t>(i)));
  EXPECT_EQ(file.rewrites, 0);
  history.Add(EndedAt(now + 1));
  EXPECT_EQ(file.rewrites, 1);
  std::vector<HistoryRecord> records = history.Read();
  ASSERT_EQ(records.size(), kHistoryMaxRecords);
  EXPECT_EQ(records.back().finished, now + 1);
  // The rewrite keeps the newest kHistoryMaxRecords: the 999 latest loop records plus the new one,
  // so the front is the loop record numbered added - 999.
  EXPECT_EQ(records.front().finished, now - 1000 + static_cast<int64_t>(added - 999));
}

TEST(HistoryTest, DropsRecordsMoreThanAYearOld) {
  MemoryHistoryFile file;
  int64_t now = 1'800'000'000;
  // Written straight to the file so one record is already past kHistoryMaxAge when History first
  // adds.
  for (int64_t age : {kHistoryMaxAge + 5, kHistoryMaxAge - 5, int64_t{60}})
    file.text += EncodeRecord(EndedAt(now - age));
  History history(file, [&] { return now; });
  history.Add(EndedAt(now));
  EXPECT_EQ(file.rewrites, 1);
  std::vector<HistoryRecord> records = history.Read();
  ASSERT_EQ(records.size(), 3u);
  // Only the record five seconds past the limit is gone; the one five seconds inside it stays.
  EXPECT_EQ(records.front().finished, now - (kHistoryMaxAge - 5));
  // Nothing old left: the next record is only appended.
  history.Add(EndedAt(now + 1));
  EXPECT_EQ(file.rewrites, 1);
}

TEST(HistoryTest, ATrimKeepsWhatAnotherProcessAddedMeanwhile) {
  MemoryHistoryFile file;
  int64_t now = 1'800'000'000;
  file.text += EncodeRecord(EndedAt(now - kHistoryMaxAge - 1));
  History history(file, [&] { return now; });
  // The trim must not reuse this earlier read: the rewrite starts from the file as it is at Add,
  // or the other process's record would be lost.
  history.Read();
  file.text += EncodeRecord(EndedAt(now - 3));  // another process
  history.Add(EndedAt(now));
  std::vector<HistoryRecord> records = history.Read();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].finished, now - 3);
}

}  // namespace
}  // namespace tv
