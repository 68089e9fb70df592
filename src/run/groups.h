// The measurement groups a run may read, in one table: the switch that asks
// for each, its summary, what the usage says of it, how it is measured and
// the channels it gives. A new group is a row here and its measure function
// on the PLC side; the run, the usage and the channel-name check follow.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "plc/diag_group.h"
#include "plc/measurements.h"
#include "plc/values.h"

namespace velkast {

struct Group {
  std::string_view Switch;
  std::string_view Summary;  // what its summary says after "(SPS) " + the profile's description
  std::string_view Help;     // what it reads, in a few words, for the usage
  Result<GroupResult> (*Measure)(const Session&);
  std::span<const std::string_view> Channels;  // by name, fixed; none for the values, which the profile names
};

// The groups in the order a run reads them, whatever the order of the switches.
inline constexpr Group kGroups[] = {
    {"PduParams", ": PDU-Parameters (PDU)", "the CPU's PDU limits", measureCpInfo, kCpInfoChannels},
    {"Connection", ": Connection-Parameter(s)", "the connection's parameters", measureClientParams,
     kClientParamChannels},
    {"PlcStatus", ": PLC-Status", "RUN or STOP, connect time", measurePlcStatus, kPlcStatusChannels},
    {"PlcDiag", ": PLC-Diagnostics", "cycle time, LEDs, diagnostic buffer", measurePlcDiag, kPlcDiagChannels},
    {"PlcValues", ": PLC-Values", "the profile's values (SPS-Value..: lines)", measurePlcValues, {}},
};

// The switch that writes the trace file Profiler.Trc.
inline constexpr std::string_view kTraceSwitch = "Profiler.Prf";

// Every group's switch, in the table's order, each made by `each` and put
// between `between`: "PduParams, Connection, PlcStatus, PlcDiag, PlcValues".
std::string groupSwitches(std::string_view between, std::string (*each)(std::string_view) = nullptr);

// The usage's lines for the groups: two to a line, each switch with its help.
std::string groupHelp();

}  // namespace velkast
