// The verdict on a library result code that the run acts on: a trace line
// as it returns, and, for an error code, the failed read that the document
// shows.
#pragma once

#include <optional>
#include <string_view>

#include "plc/s7_client.h"
#include "readings.h"
#include "result.h"
#include "trace_sink.h"

namespace velkast {

// What a library call's result code says.
struct Verdict {
  std::optional<FailedRead> Refused;  // the failed read, for any code but 0
  bool accepted() const { return !Refused; }
};

// Code 0 is accepted (traced "SPS " + step + ": OK"); any other is the failed
// read step + the error text (traced "SPS " + step + " --> " + the text). The
// text is "SPS " + the library's text for the code, trimmed, or "SPS Library
// Error (-1)" for any negative code, for which the library is not asked.
// Fails only when the library faults (in the call, or asked for the text).
Result<Verdict> checkResult(TS7Client& client, TraceSink& trace, const Result<int32_t>& code, std::string_view step);

}  // namespace velkast
