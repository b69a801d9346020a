#pragma once
// The three start-up forms of the command line.
#include <string>
#include <string_view>

namespace tv {

enum class StartKind { Interactive, AddFolder, Logon, Restore, History, Verify };

struct StartRequest {
  StartKind kind = StartKind::Interactive;
  // For AddFolder: the received text from its fourth character, without the blanks and the one
  // pair of quotes around it (a launcher may quote a path, and a pasted one may keep blanks). For
  // Restore: the file or folder to open at, when one follows "/restore:".
  std::string folder;
  // For Verify ("/verify:full"): the sources are read and compared too.
  bool compareContents = false;
};

// The argument text after the executable's name, quoted or not, and the blanks after it.
std::string_view ArgumentText(std::string_view fullCommandLine);
StartRequest ParseCommandLine(std::string_view arguments);
// The message that refuses an /a: folder that is not a full path; the list stays as it is.
std::string NotFullPathText(std::string_view folder);

// AppPath: the executable's folder with one trailing backslash.
std::string MakeAppPath(std::string_view exeFolder);

}  // namespace tv
