#pragma once
// What the backup runner shows while it works: one progress window per piece of work, open from
// its start to its end. The window itself belongs to the user interface; the composition root
// hands the runner the way to open one.
#include <functional>
#include <memory>
#include <string_view>

#include "backup/pass/pass_stop.h"

namespace tv {

class ProgressView {
 public:
  // Closes the window.
  virtual ~ProgressView() = default;
  virtual void SetLabel(std::string_view text) = 0;
  // A Cancel button for work that can be cancelled; cancel runs on the window thread.
  virtual void OfferCancel(std::function<void()> /*cancel*/) {}
};

// Opens the progress window of one piece of work. stop: requested by the uninstaller's exit
// message; sessionEnding: called when the session ends, returns once the work has stopped.
using ProgressViews = std::function<std::unique_ptr<ProgressView>(
    PassStop& stop, std::function<void()> sessionEnding)>;

}  // namespace tv
