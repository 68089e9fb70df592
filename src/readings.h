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

// What a channel tells of the PLC beyond its number, for a monitor that sums
// the run up in one line (the Monitoring Plugins' status line).
enum class ChannelKind {
  Plain,          // a number like any other
  CpuState,       // the CPU's state: 8 RUN, 4 STOP, 0 unknown
  NegotiatedPdu,  // the PDU length the PLC agreed to
  ConnectTime,    // how long the connection took, in milliseconds
  PlantValue,     // one of the plant's own values, as a value line names it
};

// One measured channel.
struct Channel {
  std::string Name;
  velkast::Value Value;
  std::string Unit;  // the unit text, as Orion and ConText show it; empty: the channel has none
  PrtgForm Prtg;
  velkast::Limits Limits;
  ChannelKind Kind = ChannelKind::Plain;
};

// A library request that gave an error code: the step ("CP Info") and the
// library's text for the code ("SPS CPU : Address out of range"). The document
// shows it as the error record "CP Info: SPS CPU : Address out of range".
// A read the profile or the arguments stood in the way of (a value line that
// cannot be read) is the configuration's fault, not the PLC's.
struct FailedRead {
  std::string Step;
  std::string Text;
  bool ConfigurationFault = false;
};

using Reading = std::variant<Channel, FailedRead>;

// The most channels a run shows: PRTG takes no more from one sensor.
inline constexpr int kMostChannels = 50;

// A range of the Monitoring Plugins' threshold syntax: a value alerts when it
// lies outside [Start, End], or inside it for a range written with "@".
struct Range {
  double Start = 0;
  double End = 0;
  bool Inside = false;
  bool alerts(double value) const {
    const bool within = value >= Start && value <= End;
    return Inside ? within : !within;
  }
};

// The warning and critical ranges that the command line holds a channel to,
// by the channel's name.
struct Threshold {
  std::string Channel;
  std::optional<Range> Warning;
  std::optional<Range> Critical;
};

// Where a measurement puts each reading, at once, as its request returns.
using ReadingSink = std::function<void(const Reading&)>;

// How a measurement group ended, once its readings are given.
struct GroupResult {
  bool Failed = false;  // one of its requests gave a failed read
  std::string Detail;   // what the group's summary adds after its name, such as the CPU's order code
};

}  // namespace velkast
