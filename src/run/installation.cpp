#include "run/installation.h"

#include <array>

#include "platform/platform.h"
#include "report/monitor_output.h"

namespace velkast {

namespace {

bool declaresPrtg(const std::string& folder) {
  return platform::isDirectory(folder) &&
         platform::isRegularFile(folder + platform::pathSeparator() + "Velkast.Prtg");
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

std::optional<Dialect> declaredDialect(const std::string& folder) {
  const std::pair<const char*, Dialect> markers[] = {
      {"Velkast.Prtg", Dialect::Prtg}, {"Velkast.Orion", Dialect::Orion}, {"Velkast.ConText", Dialect::ConText}};
  for (const auto& [name, dialect] : markers)
    if (platform::isRegularFile(folder + platform::pathSeparator() + name)) return dialect;
  return std::nullopt;
}

bool findInstallation(RunState& state, const std::string& pathFile) {
  if (const auto dialect = declaredDialect(state.StartDirectory)) {
    state.HomeDirectory = state.StartDirectory;
    state.Dialect = *dialect;
    return true;
  }
  state.Dialect = Dialect::Prtg;
  if (!platform::isRegularFile(pathFile)) {
    writeEarlyError(state, "Error 1002: File \"" + pathFile + "\" not found");
    return false;
  }
  // Only the last line counts. A file without lines, or one that cannot be
  // read, gives the start folder. No base path is longer than this.
  constexpr std::size_t kLongestPath = 64 * 1024;
  std::optional<std::string> last;
  const bool read =
      platform::readTextLines(pathFile, kLongestPath, [&](std::string_view line) { last = std::string(line); });
  std::string base = read && last ? platform::pathFromText(*last) : state.StartDirectory;
  if (!platform::namesDrive(base)) {
    writeEarlyError(state, "Error 1003: Invalid Path within Prtg_Path.Txt found");
    return false;
  }
  if (base.empty() || base.back() != platform::pathSeparator()) base += platform::pathSeparator();
  for (const std::string& suffix : candidateSuffixes()) {
    if (declaresPrtg(base + suffix)) {
      state.HomeDirectory = base + suffix;
      return true;
    }
  }
  writeEarlyError(state, "Error 1004: Invalid Starting-Path - ");
  return false;
}

}  // namespace velkast
