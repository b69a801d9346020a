/*
 * Turns source and backup paths into the forms a pass uses: backslashes for slashes, the folder
 * under the backup that mirrors a source (its first character, then the rest after its first
 * backslash), each level of that folder in order, and containment compared after folding case and
 * collapsing doubled and trailing backslashes. IsBackupArea adds that a backup on a whole drive
 * owns only its one-character top folders.
 */
#include "backup/backup_paths.h"

#include "common/text.h"

namespace tv {

namespace {

// Folded, with "/" as "\", doubled "\" as one and no trailing "\": one spelling per folder.
std::string ComparableForm(std::string_view path) {
  // For example "c:/Bk//x/" comes out as the folded form of "c:\Bk\x", so spellings of one folder
  // compare equal.
  std::string out;
  out.reserve(path.size());
  for (char c : WithBackslashes(path))
    if (!(c == '\\' && !out.empty() && out.back() == '\\')) out.push_back(c);
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return FoldCase(out);
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string WithBackslashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// A drive path such as "C:\data", or a network path starting "\\" and a name; "C:data", "\\\x" and
// relative paths fail.
bool IsMirrorableSource(std::string_view source) {
  if (source.size() >= 3 && IsDriveLetter(source[0]) && source[1] == ':' && source[2] == '\\')
    return true;
  return source.size() >= 3 && source.substr(0, 2) == "\\\\" && source[2] != '\\';
}

bool IsUsableBackupFolder(std::string_view backUpPath) {
  // The appended "\" lets "B:" and "B:\bk" pass while "bk" alone still fails.
  return IsMirrorableSource(std::string(backUpPath) + "\\");
}

// For example backup "B:\bk" and source "C:\data\a" give "B:\bk\C\data\a".
std::string DestinationFolder(std::string_view backUpPath, std::string_view source) {
  std::string destination = std::string(backUpPath) + "\\" + std::string(FirstChars(source, 1));
  size_t slash = source.find('\\');
  if (slash != std::string_view::npos) destination += source.substr(slash);
  return destination;
}

// For "C:\data\a" under "B:\bk": "B:\bk\C", "B:\bk\C\data", "B:\bk\C\data\a", outermost first, so
// each can be created after its parent.
std::vector<std::string> DestinationLevels(std::string_view backUpPath, std::string_view source) {
  std::vector<std::string> levels;
  std::string folder = std::string(backUpPath) + "\\" + std::string(FirstChars(source, 1));
  levels.push_back(folder);
  size_t p = source.find('\\');
  if (p == std::string_view::npos) return levels;
  for (size_t q = source.find('\\', p + 1); q != std::string_view::npos;
       p = q, q = source.find('\\', p + 1)) {
    folder += source.substr(p, q - p);
    levels.push_back(folder);
  }
  folder += source.substr(p);
  levels.push_back(folder);
  return levels;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '\\') out += '\\';
  out += name;
  return out;
}

bool IsSameOrInside(std::string_view path, std::string_view folder) {
  std::string p = ComparableForm(path), f = ComparableForm(folder);
  if (f.empty()) return false;
  // The "\" check keeps "c:\bk2" from counting as inside "c:\bk"; an empty folder contains
  // nothing.
  return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '\\');
}

bool IsBackupArea(std::string_view path, std::string_view backUpPath) {
  if (!IsSameOrInside(path, backUpPath)) return false;
  std::string root = ComparableForm(backUpPath);
  // A whole drive folds to two characters such as "b:" once its trailing "\" is gone.
  bool wholeDrive = root.size() == 2 && root[1] == ':';
  if (!wholeDrive) return true;
  std::string inner = ComparableForm(path);
  if (inner == root) return false;
  std::string_view below = std::string_view(inner).substr(root.size() + 1);
  // Under a drive backup "B:\C\x" counts as the backup's, "B:\Data\x" does not.
  return CharCount(below.substr(0, below.find('\\'))) == 1;
}

}  // namespace tv
