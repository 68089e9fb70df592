#include "run/start.h"

#include "report/writer_factory.h"
#include "run/installation.h"
#include "platform/platform.h"
#include "run/plugin_arguments.h"
#include "trimmed.h"

namespace velkast {

namespace {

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
    start.Address = plugin->Address;
    start.DeadlineSeconds = plugin->DeadlineSeconds;
    start.Channels = plugin->Channels;
    // A plugin's profile may be named outright; a name alone is the installation's.
    const std::string profile = start.Arguments.empty() ? std::string() : start.Arguments.front();
    start.ProfilePath = platform::isAbsolutePath(profile) ? profile : profilePath(start.HomeDirectory, profile);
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

std::string argumentLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (std::size_t i = 0; i < arguments.size() && i < 5; ++i) {
    if (arguments[i].empty()) continue;
    line = std::string(trimmed(line + " " + arguments[i]));
  }
  return line;
}

}  // namespace velkast
