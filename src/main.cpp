// velkast: one poll of one Siemens S7 PLC or LOGO! module for a network
// monitor's custom sensor. Usage: velkast PROFILE [SWITCHES...]
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
  const auto output = velkast::platform::standardOutput();
  std::ostream out(output.get());
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  velkast::RunState state;
  state.Out = &out;
  const auto errors = velkast::platform::standardError();
  std::ostream diagnostics(errors.get());
  state.Diagnostics = &diagnostics;
  const velkast::RunSetting setting{velkast::platform::pathFilePath(), velkast::platform::executableDirectory(),
                                    velkast::platform::libraryFileName()};
  return velkast::runSensor(state, arguments, setting);
}
