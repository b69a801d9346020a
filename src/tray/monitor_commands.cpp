#include "tray/monitor_commands.h"

namespace tv {

// Maps command ids to handlers. A repeated id keeps the last handler, and Run reports whether any
// handler ran.
void MonitorCommands::Add(std::initializer_list<int> ids, const std::function<void()>& click) {
  for (int id : ids) clicks_[id] = click;
}

bool MonitorCommands::Run(int id) const {
  auto found = clicks_.find(id);
  if (found == clicks_.end()) return false;
  found->second();
  return true;
}

}  // namespace tv
