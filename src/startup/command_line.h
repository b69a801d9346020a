#pragma once
// The three start-up forms of the command line.
#include <string>
#include <string_view>

namespace tv {

enum class StartKind { Interactive, AddFolder, Logon, Restore };

struct StartRequest {
  StartKind kind = StartKind::Interactive;
  std::string folder;  // for AddFolder: the received text from its fourth character; for
                       // Restore: the file or folder to open at, when one follows "/restore:"
};

// The argument text after the executable's name, quoted or not, and the blanks after it.
std::string_view ArgumentText(std::string_view fullCommandLine);
StartRequest ParseCommandLine(std::string_view arguments);
// AppPath: the executable's folder with one trailing backslash.
std::string MakeAppPath(std::string_view exeFolder);

}  // namespace tv
