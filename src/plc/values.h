// The PLC values group: the profile's value lines read as channels, in as few
// multi-variable requests as the negotiated PDU allows.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "plc/session.h"
#include "plc_value.h"
#include "readings.h"
#include "result.h"

namespace velkast {

// Reads the value of every line of the profile's, as few requests as fit the
// negotiated PDU, each item read once however many lines name it; gives, in
// the lines' order, each value's channel, or a failed read: "Value " + name
// with the library's text for a value the PLC refused, "Value line " + number
// + " (" + label + ")" with the problem of a line that cannot be read. Lines
// beyond the session's channel room are not read; one failed read says how
// many were left out. A profile without value lines gives one failed read
// that says so. Fails only when the library faults.
Result<GroupResult> measurePlcValues(const Session& session);

// The requests for `items`, in their order: each a run of consecutive items,
// at most snap7::kMaxItems of them, its request (12 + 12 per item bytes) and
// its answer (14 + for each item 4 + its bytes + a fill byte after an odd
// count) within `pduLength`. Gives the number of items of each request.
std::vector<std::size_t> planRequests(std::span<const PlcAddress> items, int pduLength);

// The value of `type` in the bytes the PLC answered (big-endian), for an
// answer of the type's size (one byte for a bit).
Value decodeValue(ValueType type, std::span<const uint8_t> bytes);

}  // namespace velkast
