// Where the PLC side writes its trace lines, as each step happens. The run
// hands it the run's trace log (report/trace_log.h); while the trace is off,
// nothing is written, so callers never ask whether it is on.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velkast {

class TraceSink {
 public:
  // One time-stamped line with the message, untrimmed.
  virtual void trace(std::string_view message) = 0;
  // The bytes as "DMP " dump lines, 16 bytes a line.
  virtual void dumpHex(std::span<const uint8_t> bytes) = 0;

 protected:
  ~TraceSink() = default;
};

}  // namespace velkast
