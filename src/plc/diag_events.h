// The diagnostic buffer's common events by their IDs, in Siemens' words: mode
// transitions, STOP causes, restart requests, module, rack and station
// faults, time errors, programming and communication errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkast {

// The event's text ("Mode transition from STARTUP to RUN" for 16#4302); empty
// for an ID the table does not know.
std::string_view eventText(uint16_t id);

// The event's ID as S7 writes a word in hex: "16#4302".
std::string eventIdText(uint16_t id);

// The event as the group's summary names it: its ID, a space and its text
// ("16#4302 Mode transition from STARTUP to RUN"), or the ID alone for an
// event the table does not know.
std::string describeEvent(uint16_t id);

}  // namespace velkast
