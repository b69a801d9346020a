#pragma once
// The modal settings dialog.

namespace tv {

// Shows the settings dialog with no owner among the program's windows; while it is open no other
// window of the program takes input. Returns when it closes.
void ShowSettings();

}  // namespace tv
