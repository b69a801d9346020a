// Where the verb and the logon entry go when the machine-wide keys are refused.
#include "startup/registration.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace tv {
namespace {

// This is the error code the fake returns for a refused write, and it is the number that shows in
// the failure texts.
constexpr uint32_t kAccessDenied = 5;
constexpr RegistryRoot HKCR = RegistryRoot::ClassesRoot;
constexpr RegistryRoot HKLM = RegistryRoot::LocalMachine;
constexpr RegistryRoot HKCU = RegistryRoot::CurrentUser;

// A registry whose refused roots (or single keys) deny every write; keys exist once created.
class FakeRegistry : public RegistryWriter {
 public:
  // Every prefix that ends at a backslash is created in turn. For "A\\B\\C" that is "A", then
  // "A\\B", then "A\\B\\C". If "A\\B" is refused, the call returns at once and keeps "A", which
  // was already created.
  uint32_t CreateKey(RegistryRoot root, const std::string& key) override {
    // Level by level, as the system makes them: a refused level stops the rest.
    for (size_t end = key.find('\\');; end = key.find('\\', end + 1)) {
      std::string level = key.substr(0, end);
      if (Refused(root, level)) return kAccessDenied;
      keys.insert({root, level});
      // When no backslash is left, substr with npos gives the whole key, which is the last level.
      if (end == std::string::npos) return 0;
    }
  }
  uint32_t SetString(const RegistryValue& v) override {
    // Because a value is only written into a key that already exists, the code under test must
    // call CreateKey first.
    if (!keys.contains({v.root, v.key})) return 2;  // the key must exist: not created here
    if (Refused(v.root, v.key)) return kAccessDenied;
    // A later write with the same root, key and name overwrites the earlier value.
    values[{v.root, v.key, v.name}] = v.data;
    return 0;
  }
  // A refused key name is refused under every root, not only one.
  bool Refused(RegistryRoot root, const std::string& key) const {
    return refusedRoots.contains(root) || refusedKeys.contains(key);
  }

  std::set<RegistryRoot> refusedRoots;
  std::set<std::string> refusedKeys;
  // Only the machine-wide Run key exists from the start. The per-user Run key is missing, as it is
  // in a new profile.
  std::set<std::pair<RegistryRoot, std::string>> keys{
      {HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"}};
  std::map<std::tuple<RegistryRoot, std::string, std::string>, std::string> values;
};

const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kVerbText = "&Add to list of folders to backup";
const std::string kAddCommand = "\"C:\\Tools\\Tessvale.exe\" /a:%1";
const std::string kLogonCommand = "\"C:\\Tools\\Tessvale.exe\" /b";

using Written = std::map<std::tuple<RegistryRoot, std::string, std::string>, std::string>;

const Written kMachineVerb{
    {{HKCR, "Folder\\Shell\\Tessvale", ""}, kVerbText},
    {{HKCR, "Folder\\Shell\\Tessvale\\command", ""}, kAddCommand},
};
// The per-user verb goes under Software\Classes, and its path is spelled with a lowercase "shell".
const Written kUserVerb{
    {{HKCU, "Software\\Classes\\Folder\\shell\\Tessvale", ""}, kVerbText},
    {{HKCU, "Software\\Classes\\Folder\\shell\\Tessvale\\command", ""}, kAddCommand},
};
const Written kMachineLogon{{{HKLM, kRun, "Tessvale"}, kLogonCommand}};
const Written kUserLogon{{{HKCU, kRun, "Tessvale"}, kLogonCommand}};

// insert keeps the first value when two parts share a key; the parts joined here never do.
Written Join(std::initializer_list<Written> parts) {
  Written all;
  for (const auto& p : parts) all.insert(p.begin(), p.end());
  return all;
}

// In every case, anything refused in the machine-wide place is written to the per-user place
// instead.
TEST(Registration, MachineWideWhereAllowedPerUserWhereRefused) {
  const struct {
    const char* name;
    std::set<RegistryRoot> refusedRoots;
    std::set<std::string> refusedKeys;
    WrittenTo verb, logon;
    Written written;
  } cases[] = {
      {"everything allowed",
       {},
       {},
       WrittenTo::MachineWide,
       WrittenTo::MachineWide,
       Join({kMachineVerb, kMachineLogon})},
      {"Run key refused",
       {HKLM},
       {},
       WrittenTo::MachineWide,
       WrittenTo::PerUser,
       Join({kMachineVerb, kUserLogon})},
      {"machine keys refused (a standard user)",
       {HKCR, HKLM},
       {},
       WrittenTo::PerUser,
       WrittenTo::PerUser,
       Join({kUserVerb, kUserLogon})},
      // The verb is written whole in one place: a menu text without its command is no verb.
      {"verb's command refused after its text was written",
       {},
       {"Folder\\Shell\\Tessvale\\command"},
       WrittenTo::PerUser,
       WrittenTo::MachineWide,
       Join({{{{HKCR, "Folder\\Shell\\Tessvale", ""}, kVerbText}}, kUserVerb, kMachineLogon})},
      {"everything refused", {HKCR, HKLM, HKCU}, {}, WrittenTo::Nowhere, WrittenTo::Nowhere, {}},
  };
  // Each case gets a fresh registry, so nothing written by an earlier case carries over.
  for (const auto& c : cases) {
    FakeRegistry registry;
    registry.refusedRoots = c.refusedRoots;
    registry.refusedKeys = c.refusedKeys;
    RegistrationResult result = WriteShellIntegration(
        registry, ShellIntegrationValues("Tessvale", "C:\\Tools\\", "Tessvale"));
    EXPECT_EQ(result.verb, c.verb) << c.name;
    EXPECT_EQ(result.logon, c.logon) << c.name;
    EXPECT_EQ(registry.values, c.written) << c.name;
    // A failure is reported only when an item could be written nowhere. A fallback to the per-user
    // place is not a failure, even when it leaves the machine-wide menu text behind, as the
    // command-refused row expects.
    EXPECT_EQ(result.failures.empty(), c.verb != WrittenTo::Nowhere) << c.name;
  }
}

TEST(Registration, EverythingRefusedIsReportedWithThePlaceAndTheError) {
  FakeRegistry registry;
  registry.refusedRoots = {HKCR, HKLM, HKCU};
  RegistrationResult result = WriteShellIntegration(
      registry, ShellIntegrationValues("Tessvale", "C:\\Tools\\", "Tessvale"));
  // There is one failure for each item, and each names the last place tried, the per-user one,
  // with its error code.
  ASSERT_EQ(result.failures.size(), 2u);
  EXPECT_EQ(RegistrationFailureText(result.failures[0]),
            "Could not register the folder verb: writing "
            "HKEY_CURRENT_USER\\Software\\Classes\\Folder\\shell\\Tessvale\\command failed with "
            "error 5.");
  EXPECT_EQ(RegistrationFailureText(result.failures[1]),
            "Could not register the logon start: writing "
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run failed with "
            "error 5.");
}

TEST(Registration, PerUserRunValueIsWrittenIntoAFreshProfileWithoutARunKey) {
  FakeRegistry registry;
  registry.refusedRoots = {HKCR, HKLM};
  // Because this key is missing, WriteShellIntegration must create it; otherwise the fake's
  // SetString returns 2.
  ASSERT_FALSE(registry.keys.contains({HKCU, kRun}));
  RegistrationResult result =
      WriteShellIntegration(registry, ShellIntegrationValues("A B", "C:\\Tools\\", "Tessvale"));
  EXPECT_EQ(result.logon, WrittenTo::PerUser);
  // The extra parentheses keep the commas inside the braced key from splitting the macro's
  // arguments.
  EXPECT_EQ((registry.values[{HKCU, kRun, "A B"}]), kLogonCommand);
}

// The second verb goes where the first one goes, and opens the Restore window at the folder.
TEST(Registration, RestoreVerbIsWrittenBesideTheFirst) {
  const std::string command = "\"C:\\Tools\\Tessvale.exe\" /restore:%1";
  const struct {
    std::set<RegistryRoot> refusedRoots;
    WrittenTo where;
    Written written;
  } cases[] = {
      {{},
       WrittenTo::MachineWide,
       {{{HKCR, "Folder\\Shell\\TessvaleRestore", ""}, "Restore from &backup"},
        {{HKCR, "Folder\\Shell\\TessvaleRestore\\command", ""}, command}}},
      {{HKCR},
       WrittenTo::PerUser,
       {{{HKCU, "Software\\Classes\\Folder\\shell\\TessvaleRestore", ""}, "Restore from &backup"},
        {{HKCU, "Software\\Classes\\Folder\\shell\\TessvaleRestore\\command", ""}, command}}},
      {{HKCR, HKCU}, WrittenTo::Nowhere, {}},
  };
  for (const auto& c : cases) {
    FakeRegistry registry;
    registry.refusedRoots = c.refusedRoots;
    // failures is filled by the call itself: it gets one entry when the verb could be written
    // nowhere.
    std::vector<RegistrationFailure> failures;
    EXPECT_EQ(WriteRestoreVerb(registry, RestoreVerbValues("Tessvale", "C:\\Tools\\", "Tessvale"),
                               failures),
              c.where);
    EXPECT_EQ(registry.values, c.written);
    EXPECT_EQ(failures.size(), c.where == WrittenTo::Nowhere ? 1u : 0u);
  }
}

}  // namespace
}  // namespace tv
