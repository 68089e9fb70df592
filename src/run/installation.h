// Finding the run's home folder and dialect: the start folder when it declares
// a dialect, else the PRTG custom-sensor folder beneath the path file's base path.
#pragma once

#include <optional>
#include <string>

#include "result.h"
#include "report/dialect.h"
#include "report/writer_factory.h"

namespace velkast {

// The dialect that `folder` declares by holding a regular file of a
// dialect's marker (kDialectMarkers: Velkast.Prtg, Velkast.Orion,
// Velkast.ConText, Velkast.Nagios); with several, the first of that order.
// With `form`, only the dialects whose command line has that form count.
std::optional<Dialect> declaredDialect(const std::string& folder, std::optional<CommandLine> form = std::nullopt);

// Where a run's installation is, and the dialect it writes.
struct Installation {
  std::string HomeDirectory;
  velkast::Dialect Dialect = kDefaultDialect.Dialect;
};

// The installation of a run started in `startDirectory`, which declares
// `startDialect` (declaredDialect, read once by the caller): that folder when
// it declares a dialect, else found through the path file at `pathFile`
// (platform::pathFilePath() in the product), in the default dialect
// (PRTG's), beneath the path file's base path. Fails with error 1002, 1003
// or 1004, which the run writes in the default dialect.
Result<Installation> findInstallation(const std::string& startDirectory, std::optional<Dialect> startDialect,
                                      const std::string& pathFile);

// The installation of a run in a dialect of the plugins' command line
// (CommandLine::Options), whose monitor starts it in a folder of its own:
// `home` when the command line names it (--home DIR), in the dialect it
// declares, else the first such dialect of the marker order; else the start
// folder when it declares such a dialect (`startDialect`, as for
// findInstallation); else the program's own folder when it declares one.
// Nothing when none of them is one.
std::optional<Installation> findPluginInstallation(const std::string& startDirectory,
                                                   std::optional<Dialect> startDialect,
                                                   const std::string& programDirectory,
                                                   const std::optional<std::string>& home);

}  // namespace velkast
