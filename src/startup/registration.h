#pragma once
// The folder verb and the logon entry the program writes for itself on every start.
#include <string>
#include <vector>

namespace tv {

enum class RegistryRoot { ClassesRoot, LocalMachine };

struct RegistryValue {
  RegistryRoot root;
  std::string key;
  std::string name;  // empty: the key's default value
  std::string data;
};

// The three values, in the order they are written. The verb's command quotes the executable
// path, so a path with blanks cannot run another program (C:\Program.exe).
std::vector<RegistryValue> ShellIntegrationValues(const std::string& productName,
                                                  const std::string& appPath,
                                                  const std::string& exeName);

// Writes them (Windows side); every failure is silent.
void RegisterShellIntegration();

}  // namespace tv
