/*
 * Scans each character, stopping at the first forbidden one; an empty name yields false.
 */
#include "backup/medium/medium_names.h"

namespace tv {

bool NameNoMediumHolds(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
      return true;
  return false;
}

}  // namespace tv
