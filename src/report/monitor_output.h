// The monitor document in the run's dialect, added line by line to the run's
// Out: PRTG's EXE/XML, Orion's Message./Statistic. pairs, or ConText. lines.
// Every line ends with CR LF; the run writes the document out at its end.
#pragma once

#include <string>
#include <string_view>

#include "run/run_state.h"

namespace velkast {

// A complete error document of its own; the run ends after it.
void writeEarlyError(RunState& state, std::string_view text);
// Opens the document (a line only in Prtg).
void writeHeader(RunState& state);
// One channel; an empty unit means none. Counts the channel in every dialect;
// Orion shows only the first ten of a run.
void writeChannel(RunState& state, std::string_view name, std::string_view value, std::string_view unit);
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

// Text for inside a Prtg element: "&", "<" and ">" escaped, but an "&" that
// already begins a reference (&amp; &lt; &gt; &quot; &apos; &#NN; &#xHH;) kept.
std::string xmlText(std::string_view text);

}  // namespace velkast
