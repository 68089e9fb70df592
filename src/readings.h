// What a measurement found, as plain typed values: the PLC side (src/plc)
// gives readings, the report side (src/report) renders them in the run's
// dialect, and the run (src/run) passes one to the other as each library
// request returns. Neither side includes the other; both include this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace velkast {

// A channel's value as measured.
using Value = std::variant<int64_t>;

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
};

// A library request that gave an error code: the step ("CP Info") and the
// library's text for the code ("SPS CPU : Address out of range"). The document
// shows it as the error record "CP Info: SPS CPU : Address out of range".
struct FailedRead {
  std::string Step;
  std::string Text;
};

using Reading = std::variant<Channel, FailedRead>;

// Where a measurement puts each reading, at once, as its request returns.
using ReadingSink = std::function<void(const Reading&)>;

// How a measurement group ended, once its readings are given.
struct GroupResult {
  bool Failed = false;  // one of its requests gave a failed read
  std::string Detail;   // what the group's summary adds after its name, such as the CPU's order code
};

}  // namespace velkast
