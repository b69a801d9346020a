#pragma once
// File-system paths of shell items: the conversion at the edge.
#include <windows.h>
// after windows.h, which it needs
#include <shlobj.h>

#include <string>

namespace tv::win {

// The file-system path of an item identifier list, or "" for an item that has none.
std::string PathFromItemIdList(PCIDLIST_ABSOLUTE item);

}  // namespace tv::win
