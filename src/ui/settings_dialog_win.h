#pragma once
#include <string>
// The modal settings dialog.

namespace tv {

struct SettingsRecord;

// Shows the settings dialog with no owner among the program's windows; while it is open no other
// window of the program takes input. OK stores the fields into settings. Returns when it closes.
void ShowSettings(SettingsRecord& settings, const std::string& title);

}  // namespace tv
