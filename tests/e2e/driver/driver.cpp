// tvdriver: finds and drives Tessvale's windows from outside, for the end-to-end tests.
// Started on the same Wine desktop as the program. Prints results as UTF-8 lines.
//
// Options: --desktop NAME before the command.
//   windows                          every top-level window: handle, class, visible, title
//   wait WINDOW [ms]                   waits for a window, prints its handle
//   gone WINDOW [ms]                   waits until no such window exists
//   children WINDOW                    id, class, visible, enabled, checked, text of each child
//   text WINDOW [ID]                   text of the window or of its child ID
//   click WINDOW BUTTON                BM_CLICK on the child whose id or text is BUTTON
//   settext WINDOW ID TEXT             WM_SETTEXT on child ID
//   items WINDOW ID                    list box items, one a line, after a line "selected N"; the
//                                      rows of a list view, its cells apart by tabs
//   select WINDOW ID INDEX             selects a list (combo box, list view) item and tells the
//                                      parent
//   command WINDOW ID                  posts WM_COMMAND ID (menu items)
//   post WINDOW MSG WPARAM LPARAM      posts a message (numbers may be 0x hex)
//   focus WINDOW                       id and class of the control that has the keyboard focus
//   rect WINDOW                        window rectangle and client size in pixels
//   answer WINDOW BUTTON [ms]          waits for a dialog, prints its static texts, clicks BUTTON
//   key WINDOW VK                      posts WM_KEYDOWN/WM_KEYUP of a virtual key to the focus
//   menuitems                        the items of the open pop-up menu
//   foreground                       handle of the foreground window (0x0 when none)
//   treeselect WINDOW A/B/C            expands and selects the tree-view item reached by labels
//   setdatetime WINDOW ID Y-M-D h:m:s  sets the date-time picker ID to that local time
//   send WINDOW MSG WPARAM LPARAM      sends a message, prints the window's answer
//   volumes WINDOW N LETTER            sends N messages of a volume arriving as drive LETTER
//   tooltip WINDOW                     the text of a tooltip (a balloon) of another process
//   broadcast NAME                   posts the registered message NAME to every top-level window
//   trayicon WINDOW ID                 "present" or "absent": the icon (ID's window, uID 1)
//   trayremove WINDOW ID               deletes that icon, as a shell that went away would
//   hold FILE MS                     holds FILE open with no sharing, as a word processor holds
//                                      its owner file: prints "held", closes it after MS
//   run [ms] EXE [ARGS...]           runs a program on this desktop, prints its exit code
//   start EXE [ARGS...]              starts a program on this desktop, prints its process id
//   standin MUTEX MESSAGE MS           stands in for a running program: holds the named mutex and
//                                      a top-level window until the registered MESSAGE arrives
//                                      (prints "asked") or MS pass (prints "timeout"); MESSAGE "-"
//                                      is never answered
// WINDOW is a handle (0x...), a title, or title@class; a title "*" matches any.
#include <windows.h>

#include <commctrl.h>
#include <dbt.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), s.data(), n, nullptr, nullptr);
  return s;
}

void Out(const std::string& line) {
  std::string s = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s.data(), (DWORD)s.size(), &written, nullptr);
}

// A control's text; asks the window, but never waits long on a busy program.
std::wstring Text(HWND h) {
  wchar_t buf[4096] = {};
  SendMessageTimeoutW(h, WM_GETTEXT, 4096, (LPARAM)buf, SMTO_ABORTIFHUNG, 500, nullptr);
  return buf;
}

// A top-level window's title without a message: windows of a program that is busy (in a backup
// pass or a modal loop) are still found at once.
std::wstring Title(HWND h) {
  wchar_t buf[1024] = {};
  InternalGetWindowText(h, buf, 1024);
  return buf;
}

std::wstring ClassOf(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

std::string Hex(HWND h) {
  char b[32];
  snprintf(b, sizeof b, "0x%lx", (unsigned long)(ULONG_PTR)h);
  return b;
}

long Number(const std::wstring& s) { return wcstol(s.c_str(), nullptr, 0); }

struct WindowRef {
  std::wstring title, cls;
  HWND handle = nullptr;
};

WindowRef ParseWindowRef(const std::wstring& s) {
  WindowRef ref;
  if (s.rfind(L"0x", 0) == 0) {
    ref.handle = (HWND)(ULONG_PTR)wcstoul(s.c_str(), nullptr, 16);
    return ref;
  }
  size_t at = s.rfind(L'@');
  ref.title = at == std::wstring::npos ? s : s.substr(0, at);
  ref.cls = at == std::wstring::npos ? L"" : s.substr(at + 1);
  return ref;
}

BOOL CALLBACK Collect(HWND h, LPARAM p) {
  ((std::vector<HWND>*)p)->push_back(h);
  return TRUE;
}

std::vector<HWND> TopLevel() {
  std::vector<HWND> all;
  EnumWindows(Collect, (LPARAM)&all);
  return all;
}

HWND Find(const WindowRef& ref) {
  if (ref.handle) return IsWindow(ref.handle) ? ref.handle : nullptr;
  for (HWND h : TopLevel()) {
    if (!ref.cls.empty() && ClassOf(h) != ref.cls) continue;
    if (ref.title != L"*" && Title(h) != ref.title) continue;
    return h;
  }
  return nullptr;
}

HWND WaitFor(const WindowRef& ref, DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND h = Find(ref)) return h;
    if (GetTickCount() - start > ms) return nullptr;
    Sleep(50);
  }
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(parent, Collect, (LPARAM)&all);
  return all;
}

HWND Child(HWND parent, const std::wstring& idOrText) {
  wchar_t* end = nullptr;
  long id = wcstol(idOrText.c_str(), &end, 0);
  bool numeric = end && *end == 0 && !idOrText.empty();
  for (HWND c : Children(parent)) {
    if (numeric && GetDlgCtrlID(c) == id) return c;
    if (!numeric && Text(c) == idOrText) return c;
  }
  return nullptr;
}

// Text of a tree-view item of another process: the item record and its text buffer must live
// in that process's memory.
std::wstring TreeItemText(HWND tree, HTREEITEM item) {
  DWORD pid = 0;
  GetWindowThreadProcessId(tree, &pid);
  HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return {};
  const int chars = 512;
  auto* remote = (BYTE*)VirtualAllocEx(process, nullptr, sizeof(TVITEMW) + chars * sizeof(wchar_t),
                                       MEM_COMMIT, PAGE_READWRITE);
  TVITEMW record{};
  record.mask = TVIF_TEXT;
  record.hItem = item;
  record.pszText = (wchar_t*)(remote + sizeof(TVITEMW));
  record.cchTextMax = chars;
  wchar_t text[chars] = {};
  WriteProcessMemory(process, remote, &record, sizeof(record), nullptr);
  WriteProcessMemory(process, remote + sizeof(TVITEMW), text, sizeof(text), nullptr);
  SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)remote);
  ReadProcessMemory(process, remote + sizeof(TVITEMW), text, sizeof(text), nullptr);
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  text[chars - 1] = 0;
  std::wstring s = text;
  size_t b = s.find_first_not_of(L' '), e = s.find_last_not_of(L' ');
  return b == std::wstring::npos ? L"" : s.substr(b, e - b + 1);
}

// Another process's memory for the records a list view fills in, freed when done.
class RemoteBuffer {
 public:
  RemoteBuffer(HWND window, size_t size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_)
      remote_ = (BYTE*)VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  }
  ~RemoteBuffer() {
    if (remote_) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  explicit operator bool() const { return remote_ != nullptr; }
  BYTE* at(size_t offset) const { return remote_ + offset; }
  void Write(size_t offset, const void* data, size_t n) {
    WriteProcessMemory(process_, remote_ + offset, data, n, nullptr);
  }
  void Read(size_t offset, void* data, size_t n) {
    ReadProcessMemory(process_, remote_ + offset, data, n, nullptr);
  }

 private:
  HANDLE process_ = nullptr;
  BYTE* remote_ = nullptr;
};

// The cells of a list view's row, apart by tabs.
std::wstring ListViewRow(HWND list, RemoteBuffer& buffer, int row, int columns) {
  const int chars = 512;
  std::wstring line;
  for (int column = 0; column < columns; ++column) {
    LVITEMW record{};
    record.iSubItem = column;
    record.pszText = (wchar_t*)buffer.at(sizeof(LVITEMW));
    record.cchTextMax = chars;
    buffer.Write(0, &record, sizeof(record));
    wchar_t text[chars] = {};
    int n = (int)SendMessageW(list, LVM_GETITEMTEXTW, row, (LPARAM)buffer.at(0));
    buffer.Read(sizeof(LVITEMW), text, sizeof(text));
    text[std::min(n, chars - 1)] = 0;
    line += (column ? L"\t" : L"") + std::wstring(text);
  }
  return line;
}

// Selects a list view's row, as a click would, and makes it the focused one; -1 chooses none.
bool ListViewSelect(HWND list, int row) {
  RemoteBuffer buffer(list, sizeof(LVITEMW));
  if (!buffer) return false;
  LVITEMW record{};
  record.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  record.state = row < 0 ? 0 : LVIS_SELECTED | LVIS_FOCUSED;
  buffer.Write(0, &record, sizeof(record));
  return SendMessageW(list, LVM_SETITEMSTATE, row, (LPARAM)buffer.at(0)) != 0;
}

// Walks the labels from the root, expanding each level, and selects the last item reached.
bool TreeSelect(HWND tree, const std::wstring& labels) {
  HTREEITEM item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  size_t start = 0;
  HTREEITEM found = nullptr;
  while (start <= labels.size()) {
    size_t slash = labels.find(L'/', start);
    std::wstring label =
        labels.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
    found = nullptr;
    for (; item; item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item))
      if (TreeItemText(tree, item) == label) {
        found = item;
        break;
      }
    if (!found) return false;
    if (slash == std::wstring::npos) break;
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)found);
    item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)found);
    start = slash + 1;
  }
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)found);
  return true;
}

// Sets a date-time picker of another process: the time record must live in that process's memory.
bool SetDateTime(HWND picker, const std::wstring& text) {
  SYSTEMTIME time{};
  if (swscanf(text.c_str(), L"%hu-%hu-%hu %hu:%hu:%hu", &time.wYear, &time.wMonth, &time.wDay,
              &time.wHour, &time.wMinute, &time.wSecond) != 6)
    return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(picker, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  void* remote = VirtualAllocEx(process, nullptr, sizeof(time), MEM_COMMIT, PAGE_READWRITE);
  WriteProcessMemory(process, remote, &time, sizeof(time), nullptr);
  bool set = SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)remote) != 0;
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return set;
}

// The desktop given with --desktop: programs started by the driver open their windows there.
std::wstring g_desktop;

std::wstring CommandLine(int argc, wchar_t** argv, int first) {
  std::wstring line;
  for (int i = first; i < argc; ++i) {
    if (!line.empty()) line += L' ';
    std::wstring a = argv[i];
    line += a.find_first_of(L" \t") == std::wstring::npos ? a : L"\"" + a + L"\"";
  }
  return line;
}

HANDLE StartProgram(std::wstring line, DWORD* pid) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (!g_desktop.empty()) si.lpDesktop = g_desktop.data();
  // No standard handles: a program left running must not hold the caller's output pipe open.
  si.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  *pid = pi.dwProcessId;
  return pi.hProcess;
}

NOTIFYICONDATAW IconData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = 1;
  return data;
}

int Fail(const std::string& why) {
  Out("error: " + why);
  return 1;
}

int StandIn(const std::wstring& mutexName, const std::wstring& message, DWORD ms) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
  if (!mutex) return Fail("cannot create the mutex");
  UINT answer = message == L"-" ? 0 : RegisterWindowMessageW(message.c_str());
  HWND window = CreateWindowExW(0, L"Static", L"tvdriver stand-in", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  SetTimer(window, 1, ms, nullptr);
  Out("ready");
  MSG msg;
  std::string result = "timeout";
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (answer && msg.message == answer) {
      result = "asked";
      break;
    }
    if (msg.message == WM_TIMER) break;
    DispatchMessageW(&msg);
  }
  DestroyWindow(window);
  CloseHandle(mutex);
  Out(result);
  return 0;
}

int Hold(const std::wstring& path, DWORD ms) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail("cannot open " + Utf8(path));
  Out("held");
  Sleep(ms);
  CloseHandle(file);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // "--desktop NAME" first: work on that Wine desktop without starting another explorer.
  if (argc >= 3 && std::wstring(argv[1]) == L"--desktop") {
    // The program's explorer may still be creating the desktop: give it a few seconds.
    HDESK desk = nullptr;
    for (int i = 0; i < 100 && !(desk = OpenDesktopW(argv[2], 0, FALSE, GENERIC_ALL)); ++i)
      Sleep(100);
    if (!desk || !SetThreadDesktop(desk)) return Fail("cannot open the desktop");
    g_desktop = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) return Fail("no command");
  std::wstring cmd = argv[1];
  auto arg = [&](int i) { return i < argc ? std::wstring(argv[i]) : std::wstring(); };
  DWORD timeout = 10000;

  if (cmd == L"windows") {
    for (HWND h : TopLevel())
      Out(Hex(h) + " " + Utf8(ClassOf(h)) + " " + (IsWindowVisible(h) ? "visible" : "hidden") +
          " " + Utf8(Title(h)));
    return 0;
  }
  if (cmd == L"foreground") {
    Out(Hex(GetForegroundWindow()));
    return 0;
  }
  if (cmd == L"standin") return StandIn(arg(2), arg(3), (DWORD)Number(arg(4)));
  if (cmd == L"hold") return Hold(arg(2), (DWORD)Number(arg(3)));
  if (cmd == L"menuitems") {
    HWND menu = WaitFor(ParseWindowRef(L"*@#32768"), 5000);
    if (!menu) return Fail("no pop-up menu");
    HMENU hm = (HMENU)SendMessageW(menu, 0x01E1 /* MN_GETHMENU */, 0, 0);
    for (int i = 0; i < GetMenuItemCount(hm); ++i) {
      wchar_t buf[256] = {};
      GetMenuStringW(hm, i, buf, 256, MF_BYPOSITION);
      Out(std::to_string(GetMenuItemID(hm, i)) + " " + Utf8(buf));
    }
    return 0;
  }

  if (cmd == L"broadcast") {
    UINT message = RegisterWindowMessageW(arg(2).c_str());
    if (!message || !PostMessageW(HWND_BROADCAST, message, 0, 0)) return Fail("broadcast failed");
    return 0;
  }
  if (cmd == L"run" || cmd == L"start") {
    int first = 2;
    DWORD wait = 60000;
    if (cmd == L"run" && argc > 3 && iswdigit(arg(2)[0])) wait = Number(arg(first++));
    DWORD pid = 0;
    HANDLE process = StartProgram(CommandLine(argc, argv, first), &pid);
    if (!process) return Fail("cannot start " + Utf8(arg(first)));
    if (cmd == L"start") {
      Out(std::to_string(pid));
      CloseHandle(process);
      return 0;
    }
    if (WaitForSingleObject(process, wait) != WAIT_OBJECT_0) {
      CloseHandle(process);
      return Fail("still running");
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    Out(std::to_string(code));
    return 0;
  }

  WindowRef ref = ParseWindowRef(arg(2));
  if (cmd == L"wait") {
    if (argc > 3) timeout = Number(arg(3));
    HWND h = WaitFor(ref, timeout);
    if (!h) return Fail("window not found");
    Out(Hex(h));
    return 0;
  }
  if (cmd == L"gone") {
    if (argc > 3) timeout = Number(arg(3));
    DWORD start = GetTickCount();
    while (Find(ref)) {
      if (GetTickCount() - start > timeout) return Fail("window still there");
      Sleep(50);
    }
    return 0;
  }
  if (cmd == L"answer") {
    if (argc > 4) timeout = Number(arg(4));
    DWORD start = GetTickCount();
    for (;;) {
      HWND h = Find(ref);
      HWND button = h ? Child(h, arg(3)) : nullptr;
      if (button) {
        for (HWND c : Children(h))
          if (ClassOf(c) == L"Static" && !Text(c).empty()) Out(Utf8(Text(c)));
        PostMessageW(button, BM_CLICK, 0, 0);
        return 0;
      }
      if (GetTickCount() - start > timeout) return Fail("dialog or button not found");
      Sleep(50);
    }
  }

  HWND window = WaitFor(ref, 5000);
  if (!window) return Fail("window not found");

  if (cmd == L"children") {
    for (HWND c : Children(window))
      Out(std::to_string(GetDlgCtrlID(c)) + "\t" + Utf8(ClassOf(c)) + "\t" +
          (IsWindowVisible(c) ? "visible" : "hidden") + "\t" +
          (IsWindowEnabled(c) ? "enabled" : "disabled") + "\t" +
          (SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "-") + "\t" +
          Utf8(Text(c)));
    return 0;
  }
  if (cmd == L"text") {
    HWND target = argc > 3 ? Child(window, arg(3)) : window;
    if (!target) return Fail("no such control");
    Out(Utf8(Text(target)));
    return 0;
  }
  if (cmd == L"click") {
    HWND button = Child(window, arg(3));
    if (!button) return Fail("no such button");
    // Posted, so a modal box opened by the click does not block the driver.
    PostMessageW(button, BM_CLICK, 0, 0);
    return 0;
  }
  if (cmd == L"settext") {
    HWND edit = Child(window, arg(3));
    if (!edit) return Fail("no such control");
    std::wstring text = arg(4);
    SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)text.c_str());
    return 0;
  }
  if (cmd == L"items") {
    HWND list = Child(window, arg(3));
    if (!list) return Fail("no such list");
    if (ClassOf(list) == L"SysListView32") {
      int rows = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
      HWND header = (HWND)SendMessageW(list, LVM_GETHEADER, 0, 0);
      int columns = header ? (int)SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) : 1;
      Out("selected " +
          std::to_string((int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED)));
      RemoteBuffer buffer(list, sizeof(LVITEMW) + 512 * sizeof(wchar_t));
      if (!buffer) return Fail("cannot reach the list's process");
      for (int i = 0; i < rows; ++i) Out(Utf8(ListViewRow(list, buffer, i, columns)));
      return 0;
    }
    int count = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    Out("selected " + std::to_string((int)SendMessageW(list, LB_GETCURSEL, 0, 0)));
    for (int i = 0; i < count; ++i) {
      std::wstring item(SendMessageW(list, LB_GETTEXTLEN, i, 0) + 1, L'\0');
      SendMessageW(list, LB_GETTEXT, i, (LPARAM)item.data());
      Out(Utf8(item.c_str()));
    }
    return 0;
  }
  if (cmd == L"select") {
    HWND list = Child(window, arg(3));
    if (!list) return Fail("no such list");
    if (ClassOf(list) == L"SysListView32")  // the list view tells its parent itself
      return ListViewSelect(list, (int)Number(arg(4))) ? 0 : Fail("no such row");
    bool combo = ClassOf(list) == L"ComboBox";
    SendMessageW(list, combo ? CB_SETCURSEL : LB_SETCURSEL, Number(arg(4)), 0);
    PostMessageW(window, WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(list), combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                 (LPARAM)list);
    return 0;
  }
  if (cmd == L"command") {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(Number(arg(3)), 0), 0);
    return 0;
  }
  if (cmd == L"post") {
    PostMessageW(window, (UINT)Number(arg(3)), (WPARAM)Number(arg(4)), (LPARAM)Number(arg(5)));
    return 0;
  }
  if (cmd == L"focus") {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus)
      return Fail("no focus");
    Out(std::to_string(GetDlgCtrlID(info.hwndFocus)) + " " + Utf8(ClassOf(info.hwndFocus)));
    return 0;
  }
  if (cmd == L"rect") {
    RECT r, c;
    GetWindowRect(window, &r);
    GetClientRect(window, &c);
    Out(std::to_string(r.left) + " " + std::to_string(r.top) + " " +
        std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top) + " client " +
        std::to_string(c.right) + " " + std::to_string(c.bottom));
    return 0;
  }
  if (cmd == L"treeselect") {
    HWND tree = nullptr;
    for (HWND c : Children(window))
      if (ClassOf(c) == L"SysTreeView32") tree = c;
    if (!tree) return Fail("no tree view");
    if (!TreeSelect(tree, arg(3))) return Fail("no such item");
    return 0;
  }
  if (cmd == L"setdatetime") {
    HWND picker = Child(window, arg(3));
    if (!picker) return Fail("no such control");
    if (!SetDateTime(picker, arg(4))) return Fail("cannot set the time");
    return 0;
  }
  // volumes WINDOW N LETTER: N messages of a volume arriving as drive LETTER, as the system
  // sends them to every top-level window when a drive is plugged in.
  if (cmd == L"volumes") {
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << (towupper(arg(4)[0]) - L'A');
    for (long n = Number(arg(3)); n > 0; --n) {
      DWORD_PTR result = 0;
      if (!SendMessageTimeoutW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                               reinterpret_cast<LPARAM>(&volume), SMTO_ABORTIFHUNG, 5000, &result))
        return Fail("no answer");
    }
    return 0;
  }
  if (cmd == L"tooltip") {
    const size_t chars = 1024;
    RemoteBuffer buffer(window, sizeof(TTTOOLINFOW) + chars * sizeof(wchar_t));
    if (!buffer) return Fail("cannot reach the tooltip's process");
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.lpszText = (wchar_t*)buffer.at(sizeof tool);
    buffer.Write(0, &tool, sizeof tool);
    if (!SendMessageW(window, TTM_ENUMTOOLSW, 0, (LPARAM)buffer.at(0))) return Fail("no tool");
    buffer.Read(0, &tool, sizeof tool);
    tool.lpszText = (wchar_t*)buffer.at(sizeof tool);
    buffer.Write(0, &tool, sizeof tool);
    SendMessageW(window, TTM_GETTEXTW, chars, (LPARAM)buffer.at(0));
    wchar_t text[chars] = {};
    buffer.Read(sizeof tool, text, sizeof text - sizeof(wchar_t));
    Out(Utf8(text));
    return 0;
  }
  if (cmd == L"senditem") {  // to a control of the window, by its id
    DWORD_PTR result = 0;
    HWND item = GetDlgItem(window, (int)Number(arg(3)));
    if (!item || !SendMessageTimeoutW(item, (UINT)Number(arg(4)), (WPARAM)Number(arg(5)),
                                      (LPARAM)Number(arg(6)), SMTO_ABORTIFHUNG, 5000, &result))
      return Fail("no answer");
    Out(std::to_string((long long)result));
    return 0;
  }
  if (cmd == L"send") {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, (UINT)Number(arg(3)), (WPARAM)Number(arg(4)),
                             (LPARAM)Number(arg(5)), SMTO_ABORTIFHUNG, 5000, &result))
      return Fail("no answer");
    Out(std::to_string((long long)result));
    return 0;
  }
  if (cmd == L"trayicon" || cmd == L"trayremove") {
    HWND picture = Child(window, arg(3));
    if (!picture) return Fail("no such control");
    NOTIFYICONDATAW data = IconData(picture);
    // Changing nothing in an icon succeeds only when the shell holds it.
    if (cmd == L"trayicon")
      Out(Shell_NotifyIconW(NIM_MODIFY, &data) ? "present" : "absent");
    else if (!Shell_NotifyIconW(NIM_DELETE, &data))
      return Fail("no such icon");
    return 0;
  }
  if (cmd == L"key") {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    HWND target = info.hwndFocus ? info.hwndFocus : window;
    UINT vk = (UINT)Number(arg(3));
    PostMessageW(target, WM_KEYDOWN, vk, 1);
    PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
    return 0;
  }
  return Fail("unknown command");
}
