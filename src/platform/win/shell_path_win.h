#pragma once
// File-system paths of shell items and registry string values: the conversions at the edge.
#include <windows.h>
// after windows.h, which it needs
#include <shlobj.h>

#include <string>
#include <string_view>

namespace tv::win {

// The file-system path of an item identifier list, or "" for an item that has none.
std::string PathFromItemIdList(PCIDLIST_ABSOLUTE item);

// Writes a REG_SZ value under an open key; the system's error code, ERROR_SUCCESS when done.
LSTATUS SetStringValue(HKEY key, std::string_view name, std::string_view value);

}  // namespace tv::win
