// The run's one connection to the PLC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plc/s7_client.h"
#include "readings.h"
#include "result.h"
#include "profile.h"
#include "trace_sink.h"

namespace velkast {

// What the connection attempt gave.
struct Connection {
  std::optional<FailedRead> Refused;  // "Unit Connection" and the error text, when it is not open
  int64_t Milliseconds = 0;           // how long the successful attempt took, in whole milliseconds
  int32_t RequestedPdu = 0;           // the PDU length the client asked for; 0 when the library gave none
  int32_t NegotiatedPdu = 0;          // the PDU length the PLC agreed to; 0 when the library gave none
};

// Connects the client to the profile's PLC: by TSAPs for a "LOGO!" (no retry),
// else by rack and slot with the profile's connection type and one retry
// after 2000 ms when the client is not connected, tracing each step. An
// address that is no IPv4 address is refused with the library's text for its
// code 12001 ("TCP : Invalid address") before any attempt. Once connected,
// reads the PDU lengths (one Cli_GetPduLength) and traces them. Fails only
// when the library faults.
Result<Connection> connectPlc(TS7Client& client, const Profile& profile, TraceSink& trace);

// The profile's address as an IPv4 address in plain dotted decimal: four
// decimal numbers from 0 to 255, leading zeros read as decimal (192.168.000.010
// gives 192.168.0.10), blanks after it dropped. Nothing for any other text:
// host names, 127.1, 2130706433, hex or octal forms, trailing text.
std::optional<std::string> ipv4Address(std::string_view text);

// The PLC a connection to the profile's tries, in a person's words:
// "10.0.0.5 rack 0 slot 2", or for a LOGO! "10.0.0.5 local TSAP 02.00 remote TSAP 20.00".
std::string connectionTarget(const Profile& profile);

// Closes the connection; its result is not examined. Fails only when the library faults.
Result<void> disconnectPlc(TS7Client& client);

// Four hexadecimal digits, optionally led by "$" (then only the four after it
// count), to 0..65535; any other length gives 0, a non-digit counts 0.
int32_t parseHex4(std::string_view text);

// The label the trace shows for a connection type: PG, OP, S7 Basic, or the number.
std::string connectionTypeLabel(uint16_t type);

}  // namespace velkast
