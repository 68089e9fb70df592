#include "run/installation.h"

#include <array>

#include "platform/platform.h"
#include "run/text_lines.h"

namespace velkast {

namespace {

bool declaresDefault(const std::string& folder) {
  return platform::isDirectory(folder) &&
         platform::isRegularFile(folder + platform::pathSeparator() + std::string(kDefaultDialect.File));
}

// The PRTG custom-sensor folders beneath a base path, in the order they are tried.
std::array<std::string, 6> candidateSuffixes() {
  const std::string s(1, platform::pathSeparator());
  const std::string sensors = "PRTG Network Monitor" + s + "Custom Sensors" + s + "ExeXml";
  return {sensors,
          "Custom Sensors" + s + "ExeXml",
          "Programme" + s + sensors,
          "Program Files" + s + sensors,
          "Program Files (x86)" + s + sensors,
          "Programme (x86)" + s + sensors};
}

}  // namespace

std::optional<Dialect> declaredDialect(const std::string& folder, std::optional<CommandLine> form) {
  for (const auto& [name, dialect] : kDialectMarkers) {
    if (form && formOf(dialect).CommandLine != *form) continue;
    if (platform::isRegularFile(folder + platform::pathSeparator() + std::string(name))) return dialect;
  }
  return std::nullopt;
}

std::optional<Installation> findPluginInstallation(const std::string& startDirectory,
                                                   std::optional<Dialect> startDialect,
                                                   const std::string& programDirectory,
                                                   const std::optional<std::string>& home) {
  const auto takesOptions = [](Dialect dialect) { return formOf(dialect).CommandLine == CommandLine::Options; };
  if (home) {
    if (const std::optional<Dialect> declared = declaredDialect(*home, CommandLine::Options))
      return Installation{*home, *declared};
    for (const auto& marker : kDialectMarkers)
      if (takesOptions(marker.Dialect)) return Installation{*home, marker.Dialect};
    return std::nullopt;
  }
  if (startDialect && takesOptions(*startDialect)) return Installation{startDirectory, *startDialect};
  if (const std::optional<Dialect> declared = declaredDialect(programDirectory, CommandLine::Options))
    return Installation{programDirectory, *declared};
  return std::nullopt;
}

Result<Installation> findInstallation(const std::string& startDirectory, std::optional<Dialect> startDialect,
                                      const std::string& pathFile) {
  if (startDialect) return Installation{startDirectory, *startDialect};
  if (!platform::isRegularFile(pathFile)) return Failure{"Error 1002: File \"" + pathFile + "\" not found", {}};
  // Only the last line counts. A file without lines, or one that cannot be
  // read, gives the start folder. No base path is longer than this.
  constexpr std::size_t kLongestPath = 64 * 1024;
  std::optional<std::string> last;
  const bool read = readTextLines(pathFile, kLongestPath, [&](std::string_view line) { last = std::string(line); });
  std::string base = read && last ? platform::pathFromText(*last) : startDirectory;
  if (!platform::namesDrive(base)) return Failure{"Error 1003: Invalid Path within Prtg_Path.Txt found", {}};
  if (base.empty() || base.back() != platform::pathSeparator()) base += platform::pathSeparator();
  for (const std::string& suffix : candidateSuffixes())
    if (declaresDefault(base + suffix)) return Installation{base + suffix, kDefaultDialect.Dialect};
  return Failure{"Error 1004: Invalid Starting-Path - ", {}};
}

}  // namespace velkast
