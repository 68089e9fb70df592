// velkast: one poll of one Siemens S7 PLC or LOGO! module for a network
// monitor's custom sensor. Usage: velkast PROFILE [SWITCHES...]
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = velkast::platform::commandLineArguments(argc, argv);
  const velkast::RunSetting setting{velkast::platform::pathFilePath(), velkast::platform::executableDirectory(),
                                    velkast::platform::libraryFileName()};
  velkast::platform::endRun(velkast::runSensor(arguments, setting));
}
