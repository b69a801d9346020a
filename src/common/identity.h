#pragma once
// Who the program is: built-in names plus values read from the running executable.
#include <string>

#include "version.h"

namespace tv {

struct ProgramIdentity {
  std::string title = "Tessvale";
  std::string productName = "Tessvale";
  std::string companyName = "Marrowick";
  int major = TESSVALE_VERSION_MAJOR, minor = TESSVALE_VERSION_MINOR,
      revision = TESSVALE_VERSION_REVISION;
  std::string legalNotice;
  std::string exeName;  // file name without extension
  std::string path;     // folder as the system reports it
};

// Read from the version record and the module (Windows side); wWinMain does it once.
ProgramIdentity ReadIdentity();

// "Tessvale 1.0.24"
std::string VersionLine(const ProgramIdentity& id);

}  // namespace tv
