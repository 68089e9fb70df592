// The measurement groups: the CP's limits, the client's connection parameters
// and the PLC's health. Each reads from the connected client, traces each step
// as it happens, and gives its readings as each library request returns.
#pragma once

#include <string_view>

#include "plc/s7_client.h"
#include "plc/session.h"
#include "readings.h"
#include "result.h"

namespace velkast {

// The channels of each group, by name, in the order it gives them.
inline constexpr std::string_view kCpInfoChannels[] = {"Max PDU Length", "Max Connections", "Max MPI Rate",
                                                       "Max Bus Rate"};
inline constexpr std::string_view kClientParamChannels[] = {
    "Socket Remote Port",      "Client Ping TimeOut",    "Socket Send TimeOut",
    "Socket Recv TimeOut",     "Socket Worker Interval", "IsoTcp Source Reference",
    "IsoTcp Dest. Reference",  "IsoTcp Source Tsap",     "Initial Pdu length request"};
inline constexpr std::string_view kPlcStatusChannels[] = {"PLC Status", "Connect Time", "Negotiated PDU Length"};

// The CP limits: four channels (rates in K-Bps, cut toward zero), or the
// failed read "CP Info". Fails only when the library faults.
Result<GroupResult> measureCpInfo(const Session& session);

// Client parameters 2 to 10, each read into the group's one parameter buffer
// (each read writes its value at the buffer's start and leaves what an earlier
// read wrote after it), traced with its number and the buffer's first 40
// bytes, and given as a channel from the buffer's first two bytes, low byte
// first; a failed read gives "Get Param" and the next number is read all the
// same. Fails only when the library faults.
Result<GroupResult> measureClientParams(const Session& session);

// The PLC's health: "PLC Status" (the CpuState, its values naming the CPU's
// states), "Connect Time" (the connection's time in milliseconds) and
// "Negotiated PDU Length" (as the connection read it). A failed status read gives
// "PLC Status" in place of its channel; a failed order-code read is only
// traced. The group's detail is the CPU, " (" + order code + " V1.2.3)", or
// nothing when the order code could not be read. Fails only when the library faults.
Result<GroupResult> measurePlcStatus(const Session& session);

// The PLC's clock; the zero clock (30.12.1899 00:00:00) when the library
// gives an error code, which is not examined (the clock only feeds the
// trace), or a clock that is no valid date and time. Fails only when the
// library faults.
Result<DateTime> readPlcClock(TS7Client& client);

}  // namespace velkast
