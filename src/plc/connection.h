// The run's one connection to the PLC, and the judging of every library
// result the run acts on: a trace line, and an error record on failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run_state.h"

namespace velkast {

// True for code 0 (traced "SPS what: OK"). Otherwise traces the error text and
// writes the record "what: text", which sets the ErrorFlag, and gives false.
bool checkResult(RunState& state, int32_t code, std::string_view what);

// Judges a result as checkResult does, in the trace alone: no error record.
bool traceResult(RunState& state, int32_t code, std::string_view what);

// Connects the client to the profile's PLC: by TSAPs for a "LOGO!" (no retry),
// else by rack and slot with the profile's connection type and one retry
// after 2000 ms when the client is not connected. True when connected; then
// ConnectMilliseconds holds how long the successful attempt took. An
// address that is no IPv4 address is refused with the library's record
// "Unit Connection: SPS TCP : Invalid address" before any attempt.
bool connectPlc(RunState& state);

// The profile's address as an IPv4 address in plain dotted decimal: four
// decimal numbers from 0 to 255, leading zeros read as decimal (192.168.000.010
// gives 192.168.0.10), blanks after it dropped. Nothing for any other text:
// host names, 127.1, 2130706433, hex or octal forms, trailing text.
std::optional<std::string> ipv4Address(std::string_view text);

// Closes the connection; its result is not examined.
void disconnectPlc(RunState& state);

// Four hexadecimal digits, optionally led by "$" (then only the four after it
// count), to 0..65535; any other length gives 0, a non-digit counts 0.
int32_t parseHex4(std::string_view text);

// The label the trace shows for a connection type: PG, OP, S7 Basic, or the number.
std::string connectionTypeLabel(uint16_t type);

}  // namespace velkast
