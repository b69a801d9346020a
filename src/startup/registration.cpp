#include "startup/registration.h"

namespace tv {

std::vector<RegistryValue> ShellIntegrationValues(const std::string& productName,
                                                  const std::string& appPath,
                                                  const std::string& exeName) {
  const std::string verbKey = "Folder\\Shell\\" + productName;
  const std::string quotedExe = "\"" + appPath + exeName + ".exe\"";
  return {
      {RegistryRoot::ClassesRoot, verbKey, "", "&Add to list of folders to backup"},
      {RegistryRoot::ClassesRoot, verbKey + "\\command", "", quotedExe + " /a:%1"},
      {RegistryRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", productName,
       quotedExe + " /b"},
  };
}

}  // namespace tv
