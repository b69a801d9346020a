/*
 * Wraps shell calls that turn special-folder ids and item id lists into paths and display names. A
 * failed call gives an empty result.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/win/shell_path_win.h"
#include "platform/win/text_win.h"
#include "watch/shell_defs.h"
#include "watch/watch_win.h"

namespace tv {

win::UniquePidl GetPidlFromFolderId(HWND owner, int folderId) {
  win::UniquePidl pidl;
  // On failure the pidl is reset, so the caller gets an empty one.
  if (SHGetSpecialFolderLocation(owner, folderId, pidl.put()) != S_OK) pidl.reset();
  return pidl;
}

std::string GetPathFromPidl(LPCITEMIDLIST pidl) { return win::PathFromItemIdList(pidl); }

std::string GetDisplayNameFromPidl(LPCITEMIDLIST pidl) {
  SHFILEINFOW info = {};
  if (!SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info,
                      SHGFI_PIDL | SHGFI_DISPLAYNAME))
    return {};
  // szDisplayName is a fixed MAX_PATH buffer. The whole buffer is narrowed and then cut at the
  // first NUL.
  return CutAtNul(win::Narrow(std::wstring_view(info.szDisplayName, MAX_PATH)));
}

}  // namespace tv
