// The monitor document in the run's dialect, written to the run's Output as
// it goes, one write per record: PRTG's EXE/XML, Orion's Message./Statistic.
// pairs, or ConText. lines. Every line ends with CR LF. A line that cannot be
// written sets OutputFailed, and nothing more is written.
#pragma once

#include <string>
#include <string_view>

#include "run_state.h"

namespace velkast {

// Hands the platform the words that end the document with the error `text`
// in the run's dialect, for when the process must end for `ending` outside the
// run's steps: an early error document before the header, the fatal record
// while the document is open, nothing once it is complete; and the trace line
// "SPS " + text. Called again whenever the dialect may have changed.
void setLastWords(RunState& state, platform::Ending ending, std::string_view text);

// A complete error document of its own; the run ends after it.
void writeEarlyError(RunState& state, std::string_view text);
// Opens the document (a line only in Prtg).
void writeHeader(RunState& state);
// How PRTG shows a channel beyond a custom unit: a unit of PRTG's own (such
// as "TimeResponse") in place of the custom one, and a value lookup's id.
struct PrtgForm {
  std::string_view Unit;
  std::string_view ValueLookup;
};

// One channel; an empty unit means none. Counts the channel in every dialect;
// Orion shows only the first ten of a run. `prtg` changes only the Prtg lines.
void writeChannel(RunState& state, std::string_view name, std::string_view value, std::string_view unit,
                  const PrtgForm& prtg = {});
// The summary text of a measurement group.
void writeSummary(RunState& state, std::string_view text);
// An error record inside the open document; sets the ErrorFlag.
void writeError(RunState& state, std::string_view text);
// An error record that also ends the document; sets the ErrorFlag.
void writeFatalError(RunState& state, std::string_view text);
// Closes the document.
void writeFooter(RunState& state);

// The Orion and ConText key of a channel name: blank / \ [ ] * ( ) : become "_".
std::string channelKey(std::string_view name);

}  // namespace velkast
