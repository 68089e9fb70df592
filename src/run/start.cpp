#include "run/start.h"

#include <algorithm>

#include "platform/platform.h"
#include "report/writer_factory.h"
#include "run/groups.h"
#include "run/installation.h"
#include "run/plugin_arguments.h"
#include "run/run.h"
#include "trimmed.h"

namespace velkast {

namespace {

// Every switch the program knows, in the usage's order.
std::vector<std::string_view> knownSwitches() {
  std::vector<std::string_view> known;
  for (const Group& group : kGroups) known.push_back(group.Switch);
  known.push_back(kTraceSwitch);
  return known;
}

// The switches, the unknown and the unread words of the first dialects' arguments.
void readSwitches(const std::vector<std::string>& arguments, Start& start) {
  for (const std::string_view known : knownSwitches())
    if (hasSwitch(start.ArgumentLine, known)) start.Switches.emplace_back(known);
  for (std::size_t i = 1; i < arguments.size() && i < 5; ++i) {
    const std::string_view word = trimmed(arguments[i]);
    if (word.empty()) continue;
    if (word.front() == '#' || word.front() == '(') break;  // a comment, to the end of the line
    const auto holds = [&](std::string_view known) { return word.find(known) != std::string_view::npos; };
    const std::vector<std::string_view> known = knownSwitches();
    if (std::none_of(known.begin(), known.end(), holds)) start.Unknown.emplace_back(word);
  }
  for (std::size_t i = 5; i < arguments.size(); ++i)
    if (!trimmed(arguments[i]).empty()) start.Unread.push_back(arguments[i]);
}

// The profile `name` in the installation folder `home`.
std::string profilePath(const std::string& home, const std::string& name) {
  return home + platform::pathSeparator() + name;
}

// The start of a dialect that takes a plugin's options; nothing when no
// installation of one is found.
std::optional<Start> startWithOptions(const std::vector<std::string>& arguments, const std::string& startDirectory,
                                      std::optional<Dialect> declared, const std::string& programDirectory) {
  const Result<PluginArguments> plugin = parsePluginArguments(arguments);
  const std::optional<Installation> installation =
      findPluginInstallation(startDirectory, declared, programDirectory, plugin ? plugin->Home : std::nullopt);
  if (!installation) return std::nullopt;
  Start start;
  start.Dialect = installation->Dialect;
  start.HomeDirectory = installation->HomeDirectory;
  start.ArgumentLine = argumentLine(arguments);
  if (!plugin) {
    start.Failed = plugin.failure();
  } else if (plugin->Help || plugin->Version) {
    start.Help = plugin->Help ? pluginHelp() : pluginVersion();
  } else {
    start.Arguments = plugin->Positional;
    start.ArgumentLine = argumentLine(plugin->Positional);
    start.Thresholds = plugin->Thresholds;
    start.TraceFile = plugin->Trace;
    const std::vector<std::string_view> known = knownSwitches();
    for (std::size_t i = 1; i < plugin->Positional.size(); ++i) {
      const std::string& word = plugin->Positional[i];
      if (std::find(known.begin(), known.end(), word) == known.end()) {
        start.Failed = Failure{"unknown switch " + word + " (switches: " + groupSwitches(", ") + ", " +
                                   std::string(kTraceSwitch) + ")",
                               pluginUsage()};
        return start;
      }
      if (std::find(start.Switches.begin(), start.Switches.end(), word) == start.Switches.end())
        start.Switches.push_back(word);
    }
    start.Address = plugin->Address;
    start.DeadlineSeconds = plugin->DeadlineSeconds;
    start.Channels = plugin->Channels;
    // A plugin's profile may be named outright; a name alone is the installation's.
    const std::string profile = start.Arguments.empty() ? std::string() : start.Arguments.front();
    start.ProfilePath = platform::isAbsolutePath(profile) ? profile : profilePath(start.HomeDirectory, profile);
    if (plugin->Textfile && !formOf(start.Dialect).WritesTextfile)
      start.Failed = Failure{"--textfile is for a dialect that writes a textfile, and this one writes to standard output",
                             pluginUsage()};
    else if (plugin->Textfile)
      start.Textfile = textfilePath(*plugin->Textfile, plugin->Positional.empty() ? "" : plugin->Positional.front());
  }
  return start;
}

}  // namespace

Start startRun(const std::vector<std::string>& arguments, const std::string& startDirectory,
               const std::string& programDirectory, const std::string& pathFile) {
  const std::optional<Dialect> declared = declaredDialect(startDirectory);
  // A start folder that declares a dialect of the other form is that
  // dialect's, and so are its arguments, whatever they hold.
  if (!declared || formOf(*declared).CommandLine == CommandLine::Options) {
    if (std::optional<Start> start = startWithOptions(arguments, startDirectory, declared, programDirectory))
      return *start;
  }
  Start start;
  start.Arguments = arguments;
  start.ArgumentLine = argumentLine(arguments);
  readSwitches(arguments, start);
  const Result<Installation> installation = findInstallation(startDirectory, declared, pathFile);
  if (!installation) {
    start.Failed = installation.failure();
    return start;
  }
  start.Dialect = installation->Dialect;
  start.HomeDirectory = installation->HomeDirectory;
  start.ProfilePath = profilePath(start.HomeDirectory, arguments.empty() ? std::string() : arguments.front());
  return start;
}

bool asks(const Start& start, std::string_view name) {
  return std::find(start.Switches.begin(), start.Switches.end(), name) != start.Switches.end();
}

std::string textfilePath(const std::string& folder, const std::string& profile) {
  std::string_view name = profile;
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::string file = "velkast_";
  for (const char c : name) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-' || c == '.';
    file += kept ? c : '_';
  }
  const bool ended = !folder.empty() && (folder.back() == '/' || folder.back() == platform::pathSeparator());
  return folder + (ended ? "" : std::string(1, platform::pathSeparator())) + file + ".prom";
}

std::string argumentLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (std::size_t i = 0; i < arguments.size() && i < 5; ++i) {
    if (arguments[i].empty()) continue;
    line = std::string(trimmed(line + " " + arguments[i]));
  }
  return line;
}

}  // namespace velkast
