#pragma once
#include <windows.h>

namespace tv {

// Centres a window, keeping its outer size, on the whole screen (the taskbar not subtracted).
void CenterForm(HWND window);

}  // namespace tv
