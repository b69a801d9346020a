/*
 * Checks leave-out patterns for the user and matches paths against them. The constructor keeps
 * each usable pattern as case-folded names (Parts), with its anchor and folders-only flag, and
 * splits the listed folders the same way. LeavesOut first applies the attribute switches and the
 * temporary-copy rule, then splits the path and tries each pattern through Matches, which compares
 * one name at a time with Glob. Patterns, roots and paths must all be split by the same Parts so
 * that drive, server and folder names line up.
 */
#include "backup/leave_out/leave_out.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "paths/paths.h"

namespace tv {

namespace {

// Bytes of the UTF-8 character that starts with lead: "?" takes one character, not one byte.
size_t CharBytes(unsigned char lead) {
  // UTF-8 lead bytes from 0xF0 start four-byte characters, from 0xE0 three and from 0xC0 two;
  // ASCII and continuation bytes count as one, so every step moves forward.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// "*" any run of characters, "?" one; both texts already case-folded.
bool Glob(std::string_view pattern, std::string_view name) {
  // Backtracking match: starP is the pattern position just after the latest "*", and starN is
  // where that star's run ends in the name. E.g. "*.tmp" against "a.tmp": the star first takes
  // nothing, "." fails against "a", the star takes "a", and the rest matches.
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharBytes(static_cast<unsigned char>(name[n]));
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // The last "*" takes one more character.
      p = starP;
      // Moves by a whole UTF-8 character, so the star's run never ends inside one.
      starN += CharBytes(static_cast<unsigned char>(name[starN]));
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match an empty run, so "a*" matches "a"; any other pattern left over means the
  // name ran out first.
  return p == pattern.size() && n <= name.size();
}

// "C:\a\b" -> {"c:", "a", "b"}, "\\srv\s\x" -> {"\\srv", "s", "x"}; empty names dropped.
std::vector<std::string> Parts(std::string_view path) {
  std::vector<std::string> parts;
  // Folding once here makes every later comparison, in Glob and against roots, blind to case.
  std::string folded = FoldCase(path);
  std::string_view rest = folded;
  std::string first;
  // The leading double backslash is glued to the server name, so "\\srv" stays one part and never
  // equals a folder named "srv".
  if (rest.starts_with("\\\\")) {
    first = "\\\\";
    rest.remove_prefix(2);
  }
  bool atFirst = !first.empty();
  while (!rest.empty()) {
    size_t slash = rest.find('\\');
    std::string_view name = rest.substr(0, slash);
    // Doubled, leading or trailing backslashes give empty names, which are dropped.
    if (!name.empty()) {
      parts.push_back(atFirst ? first + std::string(name) : std::string(name));
      atFirst = false;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return parts;
}

bool OnlyStars(std::string_view name) {
  return !name.empty() && name.find_first_not_of('*') == std::string_view::npos;
}

// Any ':' as the second character counts as a drive; LeaveOutPatternProblem checks the letter
// itself.
bool HasDrive(std::string_view pattern) { return pattern.size() >= 2 && pattern[1] == ':'; }

}  // namespace

std::string LeaveOutPatternProblem(std::string_view pattern) {
  pattern = TrimBlanks(pattern);
  if (pattern.empty()) return "The pattern is empty.";
  for (char c : pattern) {
    if (c == '/') return "Separate folders with \\, not with /.";
    if (static_cast<unsigned char>(c) < 32 ||
        std::string_view("<>\"|").find(c) != std::string_view::npos)
      return std::string("A name cannot hold the character ") +
             (static_cast<unsigned char>(c) < 32 ? std::string("of code ") + std::to_string(c)
                                                 : std::string(1, c)) +
             ".";
  }
  bool drive = HasDrive(pattern);
  if (drive && !(std::isalpha(static_cast<unsigned char>(pattern[0])) || pattern[0] == '?' ||
                 pattern[0] == '*'))
    return "A colon may only follow a drive letter, as in C:\\Temp\\.";
  // The search starts after a drive's own colon, so "C:\a:b" is still refused.
  if (pattern.find(':', drive ? 2 : 0) != std::string_view::npos)
    return "A colon may only follow a drive letter, as in C:\\Temp\\.";
  if (drive && (pattern.size() < 3 || pattern[2] != '\\'))
    return "Write a drive with its backslash, as in C:\\Temp\\.";
  if (pattern.starts_with("\\\\?\\") || pattern.starts_with("\\\\.\\"))
    return "Write the path without \\\\?\\ or \\\\.\\ before it.";
  bool unc = pattern.starts_with("\\\\");
  if (unc && (pattern.size() < 3 || pattern[2] == '\\'))
    return "A network path needs a server name, as in \\\\server\\share\\.";
  std::string_view body = pattern.substr(unc ? 2 : 0);
  while (body.ends_with('\\')) body.remove_suffix(1);
  if (body.empty()) return "This pattern would leave out everything.";
  if (body.find("\\\\", unc ? 0 : 1) != std::string_view::npos)
    return "A pattern cannot hold two backslashes in a row.";
  // Anchored patterns start with a drive, a server or a single "\"; any other pattern must be a
  // single name.
  bool anchored = drive || pattern.starts_with('\\');
  if (!anchored && body.find('\\') != std::string_view::npos)
    return "Start a path with a drive (C:\\...), a network path (\\\\server\\...) or with \\ for "
           "each listed folder; a name alone (with no \\) is left out wherever it is.";
  // E.g. "*" or "**" would match every name anywhere.
  if (!anchored && OnlyStars(body)) return "This pattern would leave out everything.";
  // Parts drops empty names, so "." and ".." are tested only as whole names.
  for (const std::string& part : Parts(pattern))
    if (part == "." || part == "..") return "A pattern cannot hold . or .. as a name.";
  return {};
}

LeaveOut::LeaveOut(const std::vector<std::string>& patterns, bool leaveOutSystem,
                   bool leaveOutHidden, std::vector<std::string> roots)
    : leaveOutSystem_(leaveOutSystem), leaveOutHidden_(leaveOutHidden) {
  for (const std::string& text : patterns) {
    if (!LeaveOutPatternProblem(text).empty()) continue;
    std::string_view trimmed = TrimBlanks(text);
    Pattern pattern;
    // The trailing backslash is read here, before Parts drops the empty last name it leaves.
    pattern.foldersOnly = trimmed.ends_with('\\');
    // A drive or "\\server" start is Absolute, a single "\" is Listed, and anything else is one
    // name matched Anywhere.
    pattern.anchor = HasDrive(trimmed) || trimmed.starts_with("\\\\") ? Anchor::Absolute
                     : trimmed.starts_with('\\')                      ? Anchor::Listed
                                                                      : Anchor::Anywhere;
    pattern.parts = Parts(trimmed);
    patterns_.push_back(std::move(pattern));
  }
  // Roots are split like paths, with "/" turned into "\", so they compare part by part with them.
  for (const std::string& root : roots) roots_.push_back(Parts(WithBackslashes(root)));
}

bool LeaveOut::LeavesOut(std::string_view path, bool isFolder, bool hidden, bool system) const {
  if (LeavesOutAttributes(hidden, system)) return true;
  std::vector<std::string> parts = Parts(WithBackslashes(path));
  if (parts.empty()) return false;
  // The program's own temporary copies, whatever the patterns say.
  if (!isFolder && IsTemporaryFileName(parts.back())) return true;
  return std::any_of(patterns_.begin(), patterns_.end(),
                     [&](const Pattern& pattern) { return Matches(pattern, parts, isFolder); });
}

bool LeaveOut::Matches(const Pattern& pattern, const std::vector<std::string>& parts,
                       bool isFolder) const {
  // The names of a path from `from` on, as a prefix of the pattern's: everything below a
  // matching folder is left out with it.
  auto prefixMatches = [&](size_t from) {
    const auto& want = pattern.parts;
    // Fewer names left than the pattern has means no match; from never exceeds parts.size(), so
    // the subtraction cannot wrap.
    if (parts.size() - from < want.size()) return false;
    for (size_t i = 0; i < want.size(); ++i)
      if (!Glob(want[i], parts[from + i])) return false;
    // The last name matched is a folder when there is more below it.
    return !pattern.foldersOnly || isFolder || parts.size() - from > want.size();
  };
  // Where a path's own names start: below the deepest listed folder holding it, so a listed
  // folder is never left out by its own name; below the drive or share otherwise.
  auto ownStart = [&]() -> size_t {
    // For a "\\srv\share\..." path the server and share are skipped, for a drive path only the
    // drive. E.g. root c:\data and path c:\data\x\y give a start of 2, so only x and y are tried.
    size_t start = parts[0].starts_with("\\\\") ? std::min<size_t>(2, parts.size()) : 1;
    for (const auto& root : roots_)
      if (root.size() <= parts.size() && std::equal(root.begin(), root.end(), parts.begin()))
        start = std::max(start, root.size());
    return start;
  };
  switch (pattern.anchor) {
    case Anchor::Absolute:
      // Absolute patterns hold their drive or server part, so they are matched from the path's
      // first part.
      return prefixMatches(0);
    case Anchor::Listed:
      // Requiring root.size() < parts.size() keeps the listed folder itself out: only names below
      // it are matched.
      for (const auto& root : roots_)
        if (root.size() < parts.size() && std::equal(root.begin(), root.end(), parts.begin()) &&
            prefixMatches(root.size()))
          return true;
      return false;
    case Anchor::Anywhere:
      // An Anywhere pattern has exactly one part, since a backslash in it is refused. It is tried
      // against each name from ownStart on, so a matching folder above the item leaves the item
      // out with it.
      for (size_t i = ownStart(); i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        // A name that is not the last is a folder; for the last name, isFolder decides.
        if (Glob(pattern.parts[0], parts[i]) && (!pattern.foldersOnly || isFolder || !last))
          return true;
      }
      return false;
  }
  return false;
}

}  // namespace tv
