// The run's first step: from the command line and the start folder to the
// dialect, the installation and the arguments, for every dialect. The
// dialect's form of command line (report/writer_factory.h) decides how the
// arguments read; the dialect is chosen here once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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
  std::string ArgumentLine;            // the first five of them, as the trace shows them
  std::vector<std::string> Switches;   // the known switches the arguments ask for (groups' and the trace's)
  std::vector<std::string> Unknown;    // words among the first five, after the profile, that ask for none
  std::vector<std::string> Unread;     // words past the fifth, which are not read
  std::vector<Threshold> Thresholds;   // the command line's ranges, for a dialect that takes them
  std::optional<std::string> TraceFile;  // where the command line asks the trace to go (a plugin's --trace)
  std::optional<std::string> Textfile;   // the file the output goes to in place of standard output (--textfile)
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
// The switches: in the plugins' command line every positional word after the
// profile must be a switch exactly (another fails the start, with the
// usage); else a switch counts anywhere in the first five arguments, and each
// of those after the profile that holds none (up to a word that begins a
// comment, "#" or "(") is Unknown, each past the fifth Unread.
Start startRun(const std::vector<std::string>& arguments, const std::string& startDirectory,
               const std::string& programDirectory, const std::string& pathFile);

// Whether the start asks for the switch `name`.
bool asks(const Start& start, std::string_view name);

// The file that `--textfile folder` names for the profile `profile`:
// folder/velkast_NAME.prom, NAME the profile's file name without its folder
// and extension, each character but ASCII letters, digits, "_", "-" and "."
// made "_" (so the name stays in the folder, whatever the argument holds).
std::string textfilePath(const std::string& folder, const std::string& profile);

// The first five arguments, each non-empty one added after a blank and the
// whole line trimmed at every step.
std::string argumentLine(const std::vector<std::string>& arguments);

}  // namespace velkast
