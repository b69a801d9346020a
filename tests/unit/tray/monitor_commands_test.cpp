#include "tray/monitor_commands.h"

#include <gtest/gtest.h>
#include <string>

namespace tv {
namespace {

// Each id reaches its own command only; an unknown id reaches none; an id given again belongs to
// the later command.
TEST(MonitorCommands, EachIdRunsItsCommandOnly) {
  std::string ran;
  MonitorCommands commands;
  commands.Add({10, 1, 20}, [&] { ran += "a"; });
  commands.Add({11}, [&] { ran += "b"; });
  commands.Add({12, 20}, [&] { ran += "c"; });
  const struct {
    int id;
    bool known;
    const char* ran;
  } cases[] = {{10, true, "a"}, {1, true, "a"},  {11, true, "b"},
               {12, true, "c"}, {20, true, "c"}, {13, false, ""}};
  for (const auto& c : cases) {
    ran.clear();
    EXPECT_EQ(commands.Run(c.id), c.known) << c.id;
    EXPECT_EQ(ran, c.ran) << c.id;
  }
}

}  // namespace
}  // namespace tv
