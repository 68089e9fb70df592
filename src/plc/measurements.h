// The measurement channels: the CP's limits and the client's connection parameters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run_state.h"

namespace velkast {

// Reads the CP limits and writes four channels (rates in K-Bps, cut toward
// zero); on a failed read only the error record.
void reportCpInfo(RunState& state);

// Reads client parameter `number` (2 to 10) into the run's parameter buffer,
// traces its number and the buffer's first 40 bytes, and writes its channel
// from the buffer's first two bytes, low byte first. On a failed read only the
// error record.
void reportClientParam(RunState& state, int32_t number);

// Reads the PLC's status and its order code, and writes three channels:
// "PLC Status" (8 RUN, 4 STOP, 0 unknown; shown through the PRTG lookup
// velkast.plcstatus), "Connect Time" (ConnectMilliseconds; PRTG's unit
// TimeResponse) and "Negotiated PDU Length". A failed status read gives its
// error record and no status channel; a failed order-code read is only traced.
// Gives the CPU for the group's summary, " (" + order code + " V1.2.3)", or an
// empty text when the order code could not be read.
std::string reportPlcStatus(RunState& state);

// The byte at `index` as two hex digits ("Hex"), as itself ("Chr") or in
// decimal ("Dec"); any other mode gives an empty text.
std::string byteText(const uint8_t* buffer, int32_t index, std::string_view mode);

}  // namespace velkast
