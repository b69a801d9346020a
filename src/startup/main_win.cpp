// The entry point: the process-wide set-up, the application's objects, then the message loop.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "common/identity.h"
#include "platform/win/text_win.h"
#include "startup/application_win.h"
#include "startup/command_line.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  OleInitialize(nullptr);  // the folder picker's dialog needs OLE on this thread
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  const tv::ProgramIdentity identity = tv::ReadIdentity();
  tv::Application application(identity);
  // The raw command line, so the /a: folder keeps every character as received.
  std::string line = tv::win::Narrow(GetCommandLineW());
  application.Start(tv::ArgumentText(line));
  int code = application.Run();
  OleUninitialize();
  return code;
}
