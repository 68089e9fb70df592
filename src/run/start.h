// The run's first step: from the command line and the start folder to the
// dialect, the installation and the arguments, for every dialect. The
// dialect's form of command line (report/writer_factory.h) decides how the
// arguments read; the dialect is chosen here once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/dialect.h"
#include "report/range.h"
#include "result.h"

namespace velkast {

// What the run needs before it reads the profile.
struct Start {
  velkast::Dialect Dialect = kDefaultDialect.Dialect;  // set, failed or not
  std::string HomeDirectory;
  std::vector<std::string> Arguments;  // the profile and the switches, in their order
  std::string ArgumentLine;            // the first five of them, as the switches and the trace read them
  std::vector<Threshold> Thresholds;   // the command line's ranges, for a dialect that takes them
  std::string ProfilePath;             // the profile's file: in the installation, or named outright
  std::optional<std::string> Address;  // the PLC's address in place of the profile's (-H)
  std::optional<int> DeadlineSeconds;  // the run's deadline in place of its own (-t)
  std::vector<std::string> Channels;   // the only channels read and reported (--channel); none: every one
  std::optional<std::string> Help;     // a usage or version asked for: the whole document
  std::optional<Failure> Failed;       // what stopped the start, to be written in `Dialect`
};

// The start of a run over `arguments` in `startDirectory`: a start folder
// that declares a dialect of the plugins' command line, or none, tries the
// plugins' installation (findPluginInstallation, with `programDirectory`);
// else, and when that finds none, the start folder's dialect or the default
// one through `pathFile` (findInstallation), with the arguments as they are.
Start startRun(const std::vector<std::string>& arguments, const std::string& startDirectory,
               const std::string& programDirectory, const std::string& pathFile);

// The first five arguments, each non-empty one added after a blank and the
// whole line trimmed at every step.
std::string argumentLine(const std::vector<std::string>& arguments);

}  // namespace velkast
