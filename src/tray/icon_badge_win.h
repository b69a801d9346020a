#pragma once
// The monitor icon's other looks, drawn at run time over the program's icon at whatever size the
// notification area asks for: a red disc with a white bar and dot at the lower right while
// backups fail or are overdue, an amber disc with two bars (pause) while paused.
#include <windows.h>

#include "platform/win/handles_win.h"
#include "tray/pass_notice.h"

namespace tv {

// base: a 32-bit icon with alpha (the program's). Nothing for TrayLook::Normal or on failure.
win::UniqueIcon BadgedIcon(HICON base, TrayLook look);

}  // namespace tv
