// The command line of a run in the Monitoring Plugins' dialect (Nagios,
// Icinga, Checkmk, NSClient++): the options of a plugin, then, as in every
// dialect, the profile and the groups' switches.
//
//   velkast [--home DIR] [--trace FILE] [--textfile DIR] [-w 'CHANNEL=RANGE']... [-c 'CHANNEL=RANGE']...
//           [-H ADDRESS] [-t SECONDS] [--channel NAME]...
//           PROFILE [PduParams] [Connection] [PlcStatus] [PlcDiag] [PlcValues] [Profiler.Prf]
//   velkast --help | --version
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/range.h"
#include "result.h"

namespace velkast {

struct PluginArguments {
  std::vector<std::string> Positional;  // the profile and the switches, in their order
  std::optional<std::string> Home;      // --home DIR: the installation, named outright
  std::optional<std::string> Trace;     // --trace FILE: trace to FILE (as Profiler.Prf does to the installation)
  std::optional<std::string> Textfile;  // --textfile DIR: the folder the output goes to, for a dialect that writes one
  std::vector<Threshold> Thresholds;    // by channel, in the order first named
  bool Help = false;                    // --help (or -h) alone
  bool Version = false;                 // --version (or -V) alone
  std::optional<std::string> Address;   // -H ADDRESS: the PLC's, in place of the profile's
  std::optional<int> DeadlineSeconds;   // -t SECONDS: the run's deadline, kFewestDeadlineSeconds to kMostDeadlineSeconds
  std::vector<std::string> Channels;    // --channel NAME: the only channels read and reported, each once
};

// The bounds of -t.
inline constexpr int kFewestDeadlineSeconds = 1;
inline constexpr int kMostDeadlineSeconds = 300;
// The longest address -H takes, the longest a profile's value holds.
inline constexpr std::size_t kLongestAddress = 99;

// Reads the options from `arguments` wherever they stand; the other
// arguments are positional. Fails on an unknown option, an option without
// its value, a range that is none, an address with a blank or a control
// character in it or longer than kLongestAddress, a deadline that is no whole
// number of seconds within its bounds, an empty channel name, or no
// arguments at all; with the usage as the reason.
Result<PluginArguments> parsePluginArguments(const std::vector<std::string>& arguments);

// A range in the Monitoring Plugins' syntax: "10" (0 to 10), "10:" (10 and
// up), "~:10" (up to 10), "10:20", and any of them led by "@" (alert inside).
// Nothing for any other text.
std::optional<Range> parseRange(std::string_view text);

// The usage line of the plugin.
std::string pluginUsage();
// What the plugin prints when asked for its usage (--help), and for its version.
std::string pluginHelp();
std::string pluginVersion();

}  // namespace velkast
