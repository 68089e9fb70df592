// The run's one connection to the PLC, and the judging of every library
// result the run acts on: a trace line, and an error record on failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run_state.h"

namespace velkast {

// True for code 0 (traced "SPS what: OK"). Otherwise traces the error text and
// writes the record "what: text", which sets the ErrorFlag, and gives false.
bool checkResult(RunState& state, int32_t code, std::string_view what);

// Connects the client to the profile's PLC: by TSAPs for a "LOGO!" (no retry),
// else by rack and slot with the profile's connection type and one retry
// after 2000 ms when the client is not connected. True when connected.
bool connectPlc(RunState& state);

// Closes the connection; its result is not examined.
void disconnectPlc(RunState& state);

// Four hexadecimal digits, optionally led by "$" (then only the four after it
// count), to 0..65535; any other length gives 0, a non-digit counts 0.
int32_t parseHex4(std::string_view text);

// The label the trace shows for a connection type: PG, OP, S7 Basic, or the number.
std::string connectionTypeLabel(uint16_t type);

}  // namespace velkast
