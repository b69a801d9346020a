#include "platform/win/shell_path_win.h"

#include "common/text.h"
#include "platform/win/text_win.h"

namespace tv::win {

std::string PathFromItemIdList(PCIDLIST_ABSOLUTE item) {
  wchar_t buffer[MAX_PATH + 1] = {};
  if (!item || !SHGetPathFromIDListW(item, buffer)) return {};
  return std::string(BeforeNul(Narrow(std::wstring_view(buffer, MAX_PATH))));
}

LSTATUS SetStringValue(HKEY key, std::string_view name, std::string_view value) {
  std::wstring data = Widen(value);
  return RegSetValueExW(key, Widen(name).c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

}  // namespace tv::win
