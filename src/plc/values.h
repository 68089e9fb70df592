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
// negotiated PDU, each item read once however many lines name it (in parts
// when it is larger than one answer carries, splitItem); gives, in
// the lines' order, each value's channel, or a failed read: "Value " + name
// with the library's text for a value the PLC refused, "Value line " + number
// + " (" + label + ")" with the problem of a line that cannot be read. Lines
// beyond the session's channel room are not read; one failed read says how
// many were left out. A profile without value lines gives one failed read
// that says so. A wide type (value_types.h) is decoded by decode(), its
// failure the value's record; a time stamp's channel is its age in seconds
// by the session's clock (a record when there is none), an LREAL that is no
// number a record; a SCALE maps the number into a double. The group's detail
// is " (Name: text; ...)" for the texts and time stamps read, in their
// order, for the dialects that show no text channel. Fails only when the
// library faults.
Result<GroupResult> measurePlcValues(const Session& session);

// The requests for `items`, in their order: each a run of consecutive items,
// at most snap7::kMaxItems of them, its request (12 + 12 per item bytes) and
// its answer (14 + for each item 4 + its bytes + a fill byte after an odd
// count) within `pduLength`. Gives the number of items of each request.
std::vector<std::size_t> planRequests(std::span<const PlcAddress> items, int pduLength);

// The parts one item is read in at `pduLength`: the item itself when its
// answer fits a request of its own, else consecutive runs of its bytes, each
// as many as one answer carries (an even number: 222 at PDU 240), as the
// library's area read splits a long read. The parts of a value are all read
// before it is decoded, in requests of their own or with other items; a part
// refused makes the value's record. A bit, a counter and a timer are one part.
std::vector<PlcAddress> splitItem(const PlcAddress& item, int pduLength);

// The value of `type` in the bytes the PLC answered (big-endian), for an
// answer of the type's size (one byte for a bit).
Value decodeValue(ValueType type, std::span<const uint8_t> bytes);

}  // namespace velkast
