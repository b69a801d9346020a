#include "startup/command_line.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"

namespace tv {

std::string_view ArgumentText(std::string_view line) {
  size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    size_t close = line.find('"', 1);
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return line.substr(i);
}

namespace {

// One pair of quotes around a text taken off, and the blanks inside them.
std::string WithoutQuotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = TrimBlanks(text.substr(1, text.size() - 2));
  return std::string(text);
}

}  // namespace

StartRequest ParseCommandLine(std::string_view arguments) {
  // A launcher that passes the folder as one argument quotes it when it holds blanks
  // ("/a:C:\My Docs"); the quotes are not part of the command.
  if (arguments.size() >= 2 && arguments.front() == '"' && arguments.back() == '"' &&
      arguments.find('"', 1) == arguments.size() - 1)
    arguments = arguments.substr(1, arguments.size() - 2);
  std::string trimmed(TrimBlanks(arguments));
  std::string lower = trimmed;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "/b") return {StartKind::Logon, {}};
  // "/restore" opens the Restore window; "/restore:PATH" opens it at a file or folder.
  if (lower == "/restore") return {StartKind::Restore, {}};
  if (lower.starts_with("/restore:")) return {StartKind::Restore, trimmed.substr(9)};
  if (lower == "/history") return {StartKind::History, {}};
  if (lower == "/verify") return {StartKind::Verify, {}};
  if (lower == "/verify:full") return {StartKind::Verify, {}, true};
  if (lower.starts_with("/a:"))
    return {StartKind::AddFolder, WithoutQuotes(TrimBlanks(std::string_view(trimmed).substr(3)))};
  return {StartKind::Interactive, {}};
}

std::string NotFullPathText(std::string_view folder) {
  return std::string("\"").append(folder) +
         "\" is not a full path (such as C:\\Docs or \\\\server\\share\\Docs). It was not "
         "added to the list of folders to backup.";
}

std::string MakeAppPath(std::string_view exeFolder) {
  std::string path(exeFolder);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

}  // namespace tv
