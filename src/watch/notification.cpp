#include "watch/notification.h"

namespace tv {

std::vector<std::string> NotificationLabels(const ShellEvent&, const std::vector<std::string>&,
                                            std::string_view) {
  return {};  // TODO(watch)
}

std::vector<std::string> ChangedPathLabels(std::string_view, const std::vector<std::string>&,
                                           std::string_view) {
  return {};  // TODO(watch)
}

void NotificationReceipt(NotificationTarget& target, const std::vector<std::string>&) {
  target.SetWatchTimer(true);  // TODO(watch)
}

}  // namespace tv
