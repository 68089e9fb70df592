// The one place that knows every dialect by name: which writer it has and
// how its command line reads.
#pragma once

#include <memory>

#include "report/dialect.h"
#include "report/dialect_writer.h"

namespace velkast {

// How a dialect's monitor passes the command line.
enum class CommandLine {
  Switches,  // the profile and the switches among the first five words (PRTG's parameters)
  Options,   // a monitoring plugin's: options, then the profile and the switches
};

// A dialect: its writer and its command line.
struct DialectForm {
  std::unique_ptr<DialectWriter> (*MakeWriter)();
  velkast::CommandLine CommandLine;
  bool WritesTextfile = false;  // its output may go to a textfile collector's folder (--textfile) instead
};

// What `dialect` is. Every dialect has one.
DialectForm formOf(Dialect dialect);

// A new writer for `dialect`.
inline std::unique_ptr<DialectWriter> makeWriter(Dialect dialect) { return formOf(dialect).MakeWriter(); }

}  // namespace velkast
