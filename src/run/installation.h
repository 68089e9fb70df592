// Finding the run's home folder and dialect: the start folder when it declares
// a dialect, else the PRTG custom-sensor folder beneath the path file's base path.
#pragma once

#include <optional>
#include <string>

#include "run_state.h"

namespace velkast {

// The dialect that `folder` declares by holding a regular file Velkast.Prtg,
// Velkast.Orion or Velkast.ConText; with several, the first of that order.
std::optional<Dialect> declaredDialect(const std::string& folder);

// Sets HomeDirectory and Dialect from the StartDirectory, or from the path
// file at `pathFile` (platform::pathFilePath() in the product). On failure an
// early error document (1002, 1003 or 1004, in Prtg) has been written.
bool findInstallation(RunState& state, const std::string& pathFile);

}  // namespace velkast
