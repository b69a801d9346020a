#pragma once
// Registry string values, read and written in UTF-8 at the edge.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tv::win {

// Reads a REG_SZ or REG_EXPAND_SZ value of root\subkey (the latter as stored, unexpanded), up to
// its first NUL; nothing when the key or the value is missing or the value has another type.
std::optional<std::string> GetStringValue(HKEY root, const std::wstring& subkey,
                                          std::string_view name);

// Writes a REG_SZ value under root\subkey, the subkey made when missing; an empty subkey writes
// into root itself. The system's error code, ERROR_SUCCESS when done.
LSTATUS SetStringValue(HKEY root, const std::wstring& subkey, std::string_view name,
                       std::string_view value);

}  // namespace tv::win
