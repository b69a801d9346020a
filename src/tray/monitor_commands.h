#pragma once
// The tray monitor window's commands by the ids that reach them: a button, an item of the icon's
// menu, Enter or Esc. A new command is one more Add.
#include <functional>
#include <initializer_list>
#include <map>

namespace tv {

class MonitorCommands {
 public:
  // click runs for each of ids; an id given again goes to the later command.
  void Add(std::initializer_list<int> ids, const std::function<void()>& click);
  // False when no command has this id.
  bool Run(int id) const;

 private:
  std::map<int, std::function<void()>> clicks_;
};

}  // namespace tv
