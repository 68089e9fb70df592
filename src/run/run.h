// The run sequence: one poll of one PLC from the command line to the exit code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkast {

// Where a run finds what the platform fixes; the product passes the platform's
// values, tests their own.
struct RunSetting {
  std::string PathFile;       // the PRTG path file
  std::string LibraryFolder;  // where the S7 library is looked for first
  std::string LibraryFile;    // the S7 library's file name
  std::string ProgramFolder;  // the program's own folder: a plugin's installation when it declares a plugin dialect
};

// One whole run over `arguments` (the command line without the program name):
// the document goes to standard output record by record as the run goes, the
// reasons behind fixed error texts to standard error. Installs the process's
// last line of defence and starts its deadline, so the run ends in bounded
// time with a complete document whatever the library does. Gives the exit
// code, for platform::endRun: 0 on every end the run decides, 1 when
// standard output itself cannot be written.
int runSensor(const std::vector<std::string>& arguments, const RunSetting& setting);

// Whether a switch stands anywhere in the argument line (case-sensitive).
// A switch counts also inside a longer word: profiles and monitors' sensor
// settings have long relied on that (a profile named Profiler.Prf traces by
// its name alone, MyConnection.prf asks for the connection group).
bool hasSwitch(std::string_view argumentLine, std::string_view name);

// The argument text that the trace shows: cut before " #" and " (", empty
// for "(Par...", and the profile label in place of a leading "Profiler.Prf".
std::string paramsText(std::string_view argumentLine, std::string_view profileLabel);

}  // namespace velkast
