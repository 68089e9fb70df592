// velkast: one poll of one Siemens S7 PLC or LOGO! module for a network
// monitor's custom sensor. Usage: velkast PROFILE [SWITCHES...]
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = velkast::platform::commandLineArguments(argc, argv);
  const std::string programFolder = velkast::platform::executableDirectory();
  const velkast::RunSetting setting{velkast::platform::pathFilePath(), programFolder,
                                    velkast::platform::libraryFileName(), programFolder};
  velkast::platform::endRun(velkast::runSensor(arguments, setting));
}
