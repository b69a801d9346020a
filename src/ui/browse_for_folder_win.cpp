// The shell's folder picker.
#include <windows.h>

#include <shlobj.h>

#include "platform/win/handles_win.h"
#include "platform/win/shell_path_win.h"
#include "platform/win/text_win.h"
#include "ui/ui_api_win.h"

namespace tv {

namespace {

// lpData: the folder to select first.
int CALLBACK BrowseCallback(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData) {
  switch (uMsg) {
    case BFFM_INITIALIZED:
      SendMessageW(hwnd, BFFM_ENABLEOK, 0, 0);
      SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, lpData);
      break;
    case BFFM_SELCHANGED: {
      std::string path = win::PathFromItemIdList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam));
      std::wstring status = win::Widen(path);
      SendMessageW(hwnd, BFFM_SETSTATUSTEXTW, 0,
                   path.empty() ? 0 : reinterpret_cast<LPARAM>(status.c_str()));
      SendMessageW(hwnd, BFFM_ENABLEOK, 0, path.empty() ? 0 : 1);
      break;
    }
  }
  return 0;
}

}  // namespace

std::string BrowseForFolder(HWND owner, const std::string& startPath) {
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = L"Select folder:";
  // The new style has Make New Folder: a backup folder can be made where it is chosen.
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  // The folder the open picker selects first; given only when there is a start path.
  std::wstring startFolder = win::Widen(startPath);
  if (!startPath.empty()) {
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(startFolder.c_str());
  }
  win::UniquePidl chosen(SHBrowseForFolderW(&info));
  return win::PathFromItemIdList(chosen.get());
}

}  // namespace tv
