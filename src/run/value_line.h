// The profile's value lines, "SPS-Value..: " followed by
//   NAME; ADDRESS; TYPE[; UNIT[; MIN ERROR; MIN WARNING; MAX WARNING; MAX ERROR[; SCALE]]]
// each read into the value it names, or into what is wrong with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plc_value.h"

namespace velkast {

// Reads the value of line `number` (the text after its key). A line that
// cannot be read gives its problem, naming the field: a missing or unknown
// field, an address of no known form, a size that does not fit the type, a
// limit that is no number (a decimal comma is a point), limits that do not
// rise, a SCALE that is not RAWLOW:RAWHIGH=LOW:HIGH or is given for no
// number; so does a line longer than `longest` characters, which is
// refused, never cut. A wide type (value_types.h) stands at a byte address,
// its size the type's; COUNTER at a counter, TIMER at a timer.
ValueLine readValueLine(int number, std::string_view text, std::size_t longest);

// What is wrong with an ADDRESS that parseAddress takes for none: every
// address problem's text is here.
std::string addressProblem(std::string_view text);

// An address in STEP 7's forms, in any letter case: DB<n>.DBX<byte>.<bit>,
// DB<n>.DBB, .DBW, .DBD<byte>; markers M<byte>.<bit>, MB, MW, MD; inputs I or
// E, outputs Q or A, in the same forms; a LOGO!'s V memory, V<byte>.<bit>,
// VB, VW, VD, which is data block 1; the peripheral area, PIB, PIW, PID,
// PQB, PQW, PQD (German PEB ... PAD); a counter C<n> (German Z<n>) or a
// timer T<n>, n 0 to 65535. A leading % (TIA Portal's form) is the same
// address. Data block 1 to 65535, byte 0 to 65535, bit 0 to 7. Nothing for
// any other text.
std::optional<PlcAddress> parseAddress(std::string_view text);

// A type's name (BOOL, BYTE, USINT, SINT, WORD, UINT, INT, DWORD, UDINT,
// DINT, REAL, TIME), in any letter case; nothing for any other.
std::optional<ValueType> parseValueType(std::string_view text);

// A type's name as STEP 7 writes it, and the size of its address: 0 for a bit.
std::string_view valueTypeName(ValueType type);
uint8_t valueTypeSize(ValueType type);

}  // namespace velkast
