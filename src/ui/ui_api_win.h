#pragma once
// What other windows use of the configuration windows.
#include <windows.h>

#include <string>

namespace tv {

// The shell's folder picker; the chosen folder's path, or "" when cancelled.
std::string BrowseForFolder(HWND owner, const std::string& startPath);

}  // namespace tv
