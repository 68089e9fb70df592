// The Checkmk agent's local check: one line a run,
//   STATE "S7 TITLE" METRICS TEXT
// the state 0 OK, 1 WARN, 2 CRIT or 3 UNKNOWN as the Monitoring Plugins'
// dialect judges the run (report/plugin_verdict.h), the service name in
// quotes (the profile's description after "S7 "; "S7" alone before the
// profile is read), the metrics
// NAME=VALUE[;WARN[;CRIT]] joined by "|" ("-" for none), and the text the
// Nagios status line gives after its state. UTF-8 without control
// characters, the line ended by LF, written once at the end; exit code 0
// whenever it was written (the agent reads the line, not the code).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "report/dialect_writer.h"
#include "report/range.h"

namespace velkast {

std::unique_ptr<DialectWriter> makeCheckmkWriter();

// A metric's name: each character that is no ASCII letter, digit or "_" made "_".
std::string checkmkMetricName(std::string_view name);

// A service name inside its quotes: plugin text with each '"' made "'".
std::string checkmkServiceName(std::string_view name);

// A metric's levels: the upper end of each range, where it has one that an
// upper level can say (a finite end of a range that alerts outside it).
std::optional<double> upperLevel(const std::optional<Range>& range);

}  // namespace velkast
