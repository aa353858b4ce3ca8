#pragma once
// Runs a shell command for tests that drive the game binary, and collects
// what it printed (stdout and stderr together) and its exit code.
#include <string>

namespace eng::test {

struct CommandResult {
  int code = -1;  // exit code, -1 when it did not exit normally
  std::string out;
};

CommandResult runCommand(const std::string& command);

}  // namespace eng::test
