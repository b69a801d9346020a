/*
 * Stores history records as one text line each and keeps the file bounded. A line holds a 16-digit
 * hex FNV-1a checksum of its payload, a space, then the payload: "v1" followed by tab-led
 * key=value fields with escaped values. DecodeRecord rejects a line whose checksum, tag, escapes
 * or known fields fail, and DecodeHistory skips rejected lines. History learns the record count
 * and the oldest finish time from one Read. It then appends through HistoryFile and rewrites the
 * file through Trim when the count passes the limit plus slack or the oldest record ages out.
 */
#include "history/history.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

namespace tv {

namespace {

// Every payload starts with this tag; a line with any other tag is dropped on decoding.
constexpr std::string_view kFormat = "v1";

// Only the words reach the file; an unknown cause word decodes as Other rather than rejecting the
// line.
constexpr std::array<std::pair<PassCause, std::string_view>, 10> kCauses{{
    {PassCause::Other, "other"},
    {PassCause::Logon, "logon"},
    {PassCause::Schedule, "schedule"},
    {PassCause::Change, "change"},
    {PassCause::BackUpNow, "back up now"},
    {PassCause::MonitorStart, "monitor start"},
    {PassCause::SettingsChanged, "settings"},
    {PassCause::Resume, "resume"},
    {PassCause::BackupFolderBack, "backup folder back"},
    {PassCause::AfterPass, "after a pass"},
}};

constexpr std::array<std::pair<HistoryOutcome, std::string_view>, 4> kOutcomes{{
    {HistoryOutcome::Complete, "complete"},
    {HistoryOutcome::WithFailures, "with failures"},
    {HistoryOutcome::Stopped, "stopped"},
    {HistoryOutcome::BackupFolderMissing, "backup folder missing"},
}};

template <typename Enum, size_t N>
std::optional<Enum> FromWord(const std::array<std::pair<Enum, std::string_view>, N>& words,
                             std::string_view word) {
  for (const auto& [value, text] : words)
    if (text == word) return value;
  return std::nullopt;
}

template <typename Enum, size_t N>
std::string_view ToWord(const std::array<std::pair<Enum, std::string_view>, N>& words, Enum value) {
  for (const auto& [candidate, text] : words)
    if (candidate == value) return text;
  // A value missing from the table is written with the first entry's word: "other" for causes,
  // "complete" for outcomes.
  return words.front().second;
}

// Covers only the payload after the space, so the checksum field never checks itself.
uint64_t Checksum(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(uint64_t value) {
  char text[17];
  // %016llx pads to exactly 16 lower-case hex digits, the fixed width DecodeRecord splits on and
  // compares against.
  snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// A value holds no tab and no line break: they and the backslash are written as escapes.
std::string Escaped(std::string_view value) {
  // Every backslash is doubled, so Unescaped restores the exact value and no raw tab can split a
  // field.
  std::string text;
  for (char c : value) {
    switch (c) {
      case '\\':
        text += "\\\\";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      default:
        text += c;
    }
  }
  return text;
}

std::optional<std::string> Unescaped(std::string_view value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    // A lone backslash at the end makes the value invalid.
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case '\\':
        text += '\\';
        break;
      case 't':
        text += '\t';
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      default:
        // Any other escape rejects the value, and with it the whole line.
        return std::nullopt;
    }
  }
  return text;
}

std::optional<int64_t> Number(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing text, leading blanks or a value outside the int64 range gives none.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

class Fields {
 public:
  void Add(std::string_view key, std::string_view value) {
    text_ += '\t';
    text_ += key;
    text_ += '=';
    text_ += Escaped(value);
  }
  void Add(std::string_view key, int64_t value) { Add(key, std::to_string(value)); }
  const std::string& Text() const { return text_; }

 private:
  // Starts with the format tag, so each Add appends its tab-led field after it.
  std::string text_{kFormat};
};

// Sets one field of record from its stored key and value; false when the value is unusable.
bool TakeField(HistoryRecord& record, std::string_view key, const std::string& value) {
  // Numeric fields take only a whole int64; a bad number rejects the line.
  auto number = [&](int64_t& field) {
    std::optional<int64_t> n = Number(value);
    if (n) field = *n;
    return n.has_value();
  };
  if (key == "kind") {
    if (value == "pass")
      record.kind = HistoryKind::Pass;
    else if (value == "restore")
      record.kind = HistoryKind::Restore;
    else if (value == "verify")
      record.kind = HistoryKind::Verify;
    else
      return false;
  } else if (key == "started") {
    return number(record.started);
  } else if (key == "finished") {
    return number(record.finished);
  } else if (key == "mode") {
    int64_t mode = 0;
    // Only modes 1 to 3 are accepted; any other number rejects the line.
    if (!number(mode) || mode < 1 || mode > 3) return false;
    record.mode = static_cast<BackupMode>(mode);
  } else if (key == "cause") {
    record.cause = FromWord(kCauses, value).value_or(PassCause::Other);
  } else if (key == "full") {
    record.full = value == "1";
  } else if (key == "backup") {
    record.backupFolder = value;
  } else if (key == "folders") {
    return number(record.folders);
  } else if (key == "seen") {
    return number(record.filesSeen);
  } else if (key == "copied") {
    return number(record.filesCopied);
  } else if (key == "leftout") {
    return number(record.leftOut);
  } else if (key == "failures") {
    return number(record.failures);
  } else if (key == "kept") {
    return number(record.versionsKept);
  } else if (key == "removed") {
    return number(record.versionsRemoved);
  } else if (key == "outcome") {
    std::optional<HistoryOutcome> outcome = FromWord(kOutcomes, value);
    if (!outcome) return false;
    record.outcome = *outcome;
  } else if (key == "stop") {
    record.stopReason = value;
  } else if (key == "complete") {
    record.backupComplete = value == "1";
  } else if (key == "failure") {
    // Each failure field adds one entry, in the order written.
    record.firstFailures.push_back(value);
  }
  return true;  // a key of a later version
}

}  // namespace

// The words are what the file holds: renaming a cause makes old lines read as Other, and renaming
// an outcome makes old lines fail to decode.
std::string_view CauseWord(PassCause cause) { return ToWord(kCauses, cause); }
std::string_view OutcomeWord(HistoryOutcome outcome) { return ToWord(kOutcomes, outcome); }

std::string EncodeRecord(const HistoryRecord& r) {
  Fields fields;
  // Any kind other than Pass or Restore is written as "verify".
  fields.Add("kind", r.kind == HistoryKind::Pass      ? "pass"
                     : r.kind == HistoryKind::Restore ? "restore"
                                                      : "verify");
  fields.Add("started", r.started);
  fields.Add("finished", r.finished);
  fields.Add("mode", static_cast<int64_t>(r.mode));
  fields.Add("cause", CauseWord(r.cause));
  fields.Add("full", r.full ? "1" : "0");
  fields.Add("backup", r.backupFolder);
  fields.Add("folders", r.folders);
  fields.Add("seen", r.filesSeen);
  fields.Add("copied", r.filesCopied);
  fields.Add("leftout", r.leftOut);
  fields.Add("failures", r.failures);
  fields.Add("kept", r.versionsKept);
  fields.Add("removed", r.versionsRemoved);
  fields.Add("outcome", OutcomeWord(r.outcome));
  // Written only when there is a reason; on reading, an absent field leaves the reason empty.
  if (!r.stopReason.empty()) fields.Add("stop", r.stopReason);
  fields.Add("complete", r.backupComplete ? "1" : "0");
  // Each line keeps at most kHistoryFailures failures; extra ones are not stored.
  size_t shown = std::min(r.firstFailures.size(), kHistoryFailures);
  for (size_t i = 0; i < shown; ++i) fields.Add("failure", r.firstFailures[i]);
  // Line shape: 16 hex digits, a space, the payload, a newline.
  return Hex(Checksum(fields.Text())) + " " + fields.Text() + "\n";
}

std::optional<HistoryRecord> DecodeRecord(std::string_view line) {
  // A trailing carriage return is dropped before the checksum is checked.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // 18 bytes is the minimum: 16 checksum digits, the space and at least one payload byte.
  if (line.size() < 18 || line[16] != ' ') return std::nullopt;
  std::string_view payload = line.substr(17);
  // Compared against lower-case text, so a checksum written in upper-case digits fails.
  if (Hex(Checksum(payload)) != line.substr(0, 16)) return std::nullopt;
  size_t tab = payload.find('\t');
  // With no tab, substr(0, npos) takes the whole payload, so a bare "v1" passes here but then
  // fails for lacking outcome and finished.
  if (payload.substr(0, tab) != kFormat) return std::nullopt;
  HistoryRecord record;
  bool sawOutcome = false, sawFinished = false;
  while (tab != std::string_view::npos) {
    size_t next = payload.find('\t', tab + 1);
    std::string_view field = payload.substr(
        tab + 1, next == std::string_view::npos ? std::string_view::npos : next - tab - 1);
    tab = next;
    size_t equals = field.find('=');
    // A field without '=' rejects the whole line.
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view key = field.substr(0, equals);
    std::optional<std::string> value = Unescaped(field.substr(equals + 1));
    if (!value || !TakeField(record, key, *value)) return std::nullopt;
    // Only outcome and finished are required; every other field keeps its HistoryRecord default
    // when absent.
    sawOutcome |= key == "outcome";
    sawFinished |= key == "finished";
  }
  if (!sawOutcome || !sawFinished) return std::nullopt;
  return record;
}

std::vector<HistoryRecord> DecodeHistory(std::string_view text) {
  std::vector<HistoryRecord> records;
  while (!text.empty()) {
    size_t end = text.find('\n');
    // The last line may lack its newline and is still decoded.
    std::string_view line = text.substr(0, end);
    // Lines that fail to decode are skipped, so a damaged line loses only itself.
    if (std::optional<HistoryRecord> record = DecodeRecord(line))
      records.push_back(std::move(*record));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return records;
}

std::vector<HistoryRecord> TrimmedHistory(std::vector<HistoryRecord> records, int64_t now) {
  // Age counts from the finish time; a record finished after now gives a negative age and is kept.
  std::erase_if(records,
                [now](const HistoryRecord& r) { return now - r.finished > kHistoryMaxAge; });
  // The records at the front are removed, so the last kHistoryMaxRecords remain.
  if (records.size() > kHistoryMaxRecords)
    records.erase(records.begin(), records.end() - kHistoryMaxRecords);
  return records;
}

// clock_ supplies now for the age checks in Add and Trim.
History::History(HistoryFile& file, std::function<int64_t()> clock)
    : file_(file), clock_(std::move(clock)) {}

std::vector<HistoryRecord> History::Read() {
  std::optional<std::string> text = file_.ReadAll();
  // An unreadable file gives an empty list and leaves count_ and oldest_ untouched.
  if (!text) return {};
  std::vector<HistoryRecord> records = DecodeHistory(*text);
  count_ = records.size();
  // oldest_ is the finish time of the first record in the file.
  oldest_ = records.empty() ? 0 : records.front().finished;
  return records;
}

bool History::Add(const HistoryRecord& record) {
  // The first Add reads the file once to learn its count and its oldest finish time.
  if (!count_) Read();
  // A failed append changes no count and returns false.
  if (!file_.Append(EncodeRecord(record))) return false;
  // The first record in an empty history becomes the oldest.
  if (*count_ == 0) oldest_ = record.finished;
  ++*count_;
  int64_t now = clock_();
  // Trimming waits for kHistoryTrimSlack extra records, so not every Add rewrites the file; an
  // over-age oldest record triggers it on its own. For example, once the count passes the limit
  // plus slack, that Add trims the file back to the limit.
  if (*count_ > kHistoryMaxRecords + kHistoryTrimSlack || now - oldest_ > kHistoryMaxAge) Trim();
  return true;
}

// Records another process added meanwhile are in the text Rewrite hands over: none is lost.
void History::Trim() {
  // One value of now serves both the trim and oldest_ when nothing is kept.
  int64_t now = clock_();
  std::vector<HistoryRecord> kept;
  file_.Rewrite([&](std::string_view current) {
    kept = TrimmedHistory(DecodeHistory(current), now);
    std::string text;
    for (const HistoryRecord& record : kept) text += EncodeRecord(record);
    return text;
  });
  count_ = kept.size();
  // With nothing kept, oldest_ is set to now; the next Add on a zero count replaces it with that
  // record's finish time.
  oldest_ = kept.empty() ? now : kept.front().finished;
}

}  // namespace tv
