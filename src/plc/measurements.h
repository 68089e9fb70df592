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

// The byte at `index` as two hex digits ("Hex"), as itself ("Chr") or in
// decimal ("Dec"); any other mode gives an empty text.
std::string byteText(const uint8_t* buffer, int32_t index, std::string_view mode);

}  // namespace velkast
