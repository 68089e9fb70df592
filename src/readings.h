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
// number as the PLC holds it (REAL), a bit, or a text (a string from the PLC,
// a time stamp, an event's text).
using Value = std::variant<int64_t, float, bool, std::string>;

// The limits a channel's value is held against, each only when given: below
// the minimum or above the maximum ones the monitor warns, or reports an error.
struct Limits {
  std::optional<double> MinError;
  std::optional<double> MinWarning;
  std::optional<double> MaxWarning;
  std::optional<double> MaxError;
  bool any() const { return MinError || MinWarning || MaxWarning || MaxError; }
};

// What a channel's number counts.
enum class UnitKind {
  None,          // a plain number
  Milliseconds,  // a time in milliseconds
  Seconds,       // a time in seconds
  Bytes,         // a size in bytes
  Percent,       // a share of a whole, 0 to 100
  Count,         // a number of things
  Temperature,   // a temperature
  Custom,        // only its text says
};

// A channel's unit: what it counts, and the words it is shown with. Empty
// words: each dialect shows the kind in its own words, or none.
struct Unit {
  UnitKind Kind = UnitKind::None;
  std::string Text;
};

// What the values of a channel stand for, where they name states.
enum class States {
  None,      // numbers only
  OnOff,     // 0 off, 1 on
  CpuState,  // the CPU's state (CpuState)
  Named,     // names that the profile's lookup, by its id, gives
};
struct ValueNames {
  States Kind = States::None;
  std::string Id;  // for Named: the lookup's id as the profile writes it
};

// The CPU's state as the library reads it; any other number is unknown.
enum class CpuState : int64_t { Unknown = 0, Stop = 4, Run = 8 };
inline CpuState cpuStateOf(int64_t value) {
  return value == static_cast<int64_t>(CpuState::Run)    ? CpuState::Run
         : value == static_cast<int64_t>(CpuState::Stop) ? CpuState::Stop
                                                         : CpuState::Unknown;
}

// What a channel tells of the PLC beyond its number, for a monitor that sums
// the run up in one line.
enum class Role {
  Other,          // a number like any other
  NegotiatedPdu,  // the PDU length the PLC agreed to
  ConnectTime,    // how long the connection took
  PlantValue,     // one of the plant's own values, as a value line names it
};

// A date and time as the PLC's clock gives it, in the PLC's own time.
struct DateTime {
  int32_t Year = 1899;  // 1 to 9999
  uint32_t Month = 12;  // 1 to 12
  uint32_t Day = 30;    // 1 to the month's last
  uint32_t Hour = 0, Minute = 0, Second = 0;
  bool operator==(const DateTime&) const = default;
};

// One measured channel.
struct Channel {
  std::string Name;
  velkast::Value Value;
  velkast::Unit Unit;
  ValueNames Names;
  velkast::Limits Limits;
  velkast::Role Role = velkast::Role::Other;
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
  bool Unreached = false;  // the PLC could not be connected to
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
