#pragma once
// Resource numbers of the folder list window, settings dialog and menus (600-799).
