/*
 * Converts a shell item identifier list to its UTF-8 file-system path, or empty when it has none.
 */
#include "platform/win/shell_path_win.h"

#include "common/text.h"
#include "platform/win/text_win.h"

namespace tv::win {

std::string PathFromItemIdList(PCIDLIST_ABSOLUTE item) {
  wchar_t buffer[MAX_PATH + 1] = {};
  if (!item || !SHGetPathFromIDListW(item, buffer)) return {};
  return std::string(BeforeNul(Narrow(std::wstring_view(buffer, MAX_PATH))));
}

}  // namespace tv::win
