#include "run/start.h"

#include "platform/platform.h"
#include "report/writer_factory.h"
#include "run/installation.h"
#include "run/plugin_arguments.h"
#include "trimmed.h"

namespace velkast {

namespace {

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
  const Result<Installation> installation = findInstallation(startDirectory, declared, pathFile);
  if (!installation) {
    start.Failed = installation.failure();
    return start;
  }
  start.Dialect = installation->Dialect;
  start.HomeDirectory = installation->HomeDirectory;
  return start;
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
