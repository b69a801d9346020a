/*
 * Joins the title, one space, and the major, minor and revision numbers separated by dots.
 */
#include "common/identity.h"

namespace tv {

std::string VersionLine(const ProgramIdentity& id) {
  return id.title + " " + std::to_string(id.major) + "." + std::to_string(id.minor) + "." +
         std::to_string(id.revision);
}

}  // namespace tv
