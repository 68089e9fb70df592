// What a measurement found, as plain typed values: the PLC side (src/plc)
// gives readings, the report side (src/report) renders them in the run's
// dialect, and the run (src/run) passes one to the other as each library
// request returns. Neither side includes the other; both include this.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace velkast {

// A channel's value as measured: a whole number, a 32-bit floating-point
// number as the PLC holds it (REAL), or a bit.
using Value = std::variant<int64_t, float, bool>;

// The limits a channel's value is held against, each only when given: below
// the minimum or above the maximum ones the monitor warns, or reports an error.
struct Limits {
  std::optional<double> MinError;
  std::optional<double> MinWarning;
  std::optional<double> MaxWarning;
  std::optional<double> MaxError;
  bool any() const { return MinError || MinWarning || MaxWarning || MaxError; }
};

// How PRTG shows a channel beyond the unit text.
struct PrtgForm {
  std::string Unit;         // one of PRTG's own units ("TimeResponse"); empty: a custom unit of the unit text
  std::string ValueLookup;  // the id of a PRTG value lookup that names the values, or empty
};

// One measured channel.
struct Channel {
  std::string Name;
  velkast::Value Value;
  std::string Unit;  // the unit text, as Orion and ConText show it; empty: the channel has none
  PrtgForm Prtg;
  velkast::Limits Limits;
};

// A library request that gave an error code: the step ("CP Info") and the
// library's text for the code ("SPS CPU : Address out of range"). The document
// shows it as the error record "CP Info: SPS CPU : Address out of range".
struct FailedRead {
  std::string Step;
  std::string Text;
};

using Reading = std::variant<Channel, FailedRead>;

// The most channels a run shows: PRTG takes no more from one sensor.
inline constexpr int kMostChannels = 50;

// Where a measurement puts each reading, at once, as its request returns.
using ReadingSink = std::function<void(const Reading&)>;

// How a measurement group ended, once its readings are given.
struct GroupResult {
  bool Failed = false;  // one of its requests gave a failed read
  std::string Detail;   // what the group's summary adds after its name, such as the CPU's order code
};

}  // namespace velkast
