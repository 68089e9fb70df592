// Finding the run's home folder and dialect: the start folder when it declares
// a dialect, else the PRTG custom-sensor folder beneath the path file's base path.
#pragma once

#include <optional>
#include <string>

#include "result.h"
#include "run_state.h"

namespace velkast {

// The dialect that `folder` declares by holding a regular file Velkast.Prtg,
// Velkast.Orion, Velkast.ConText or Velkast.Nagios; with several, the first
// of that order.
std::optional<Dialect> declaredDialect(const std::string& folder);

// Where a run's installation is, and the dialect it writes.
struct Installation {
  std::string HomeDirectory;
  velkast::Dialect Dialect = velkast::Dialect::Prtg;
};

// The installation of a run started in `startDirectory`, which declares
// `startDialect` (declaredDialect, read once by the caller): that folder when
// it declares a dialect, else found through the path file at `pathFile`
// (platform::pathFilePath() in the product), in the Prtg dialect. Fails with
// error 1002, 1003 or 1004, which the run writes in the Prtg dialect.
Result<Installation> findInstallation(const std::string& startDirectory, std::optional<Dialect> startDialect,
                                      const std::string& pathFile);

// The installation of a run in the Monitoring Plugins' dialect, whose monitor
// starts it in a folder of its own: `home` when the command line names it
// (--home DIR); else the start folder when it declares that dialect
// (`startDialect`, as for findInstallation); else the program's own folder
// when it holds Velkast.Nagios. Nothing when none of them is one.
std::optional<Installation> findPluginInstallation(const std::string& startDirectory,
                                                   std::optional<Dialect> startDialect,
                                                   const std::string& programDirectory,
                                                   const std::optional<std::string>& home);

}  // namespace velkast
