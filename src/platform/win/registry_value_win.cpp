/*
 * Reads and writes registry string values, converting names and data between UTF-8 and UTF-16 at
 * each call.
 */
#include "platform/win/registry_value_win.h"

#include <vector>

#include "platform/win/text_win.h"

namespace tv::win {

namespace {
// An empty subkey becomes null, which makes both registry calls act on root itself.
const wchar_t* SubkeyOrNull(const std::wstring& subkey) {
  return subkey.empty() ? nullptr : subkey.c_str();
}
}  // namespace

std::optional<std::string> GetStringValue(HKEY root, const std::wstring& subkey,
                                          std::string_view name) {
  constexpr DWORD kStrings = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  std::wstring valueName = Widen(name);
  DWORD bytes = 0;
  LSTATUS status = RegGetValueW(root, SubkeyOrNull(subkey), valueName.c_str(), kStrings, nullptr,
                                nullptr, &bytes);
  // A value that grows between the size query and the read is read again at its new size.
  for (int attempt = 0; attempt < 4 && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA);
       ++attempt) {
    // The size is in bytes, and one extra zeroed wide character keeps the text terminated; 10
    // bytes gives 6 characters, so the read offers 12 bytes.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = RegGetValueW(root, SubkeyOrNull(subkey), valueName.c_str(), kStrings, nullptr,
                          buffer.data(), &bytes);
    // Narrow gets a bare wide pointer here, so the text ends at its first NUL.
    if (status == ERROR_SUCCESS) return Narrow(buffer.data());
  }
  return std::nullopt;
}

LSTATUS SetStringValue(HKEY root, const std::wstring& subkey, std::string_view name,
                       std::string_view value) {
  std::wstring data = Widen(value);
  // The byte count includes the terminating NUL, as REG_SZ data carries it.
  return RegSetKeyValueW(root, SubkeyOrNull(subkey), Widen(name).c_str(), REG_SZ, data.c_str(),
                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

}  // namespace tv::win
