// A value in the PLC that a profile's value line names: where it stands, its
// type, and how its channel shows it. The run's profile reader makes them
// (run/value_line.cpp), the PLC side reads them (plc/values.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "readings.h"

namespace velkast {

// The PLC's memory areas a value may stand in; a LOGO!'s V memory is data block 1.
enum class Area { DataBlock, Marker, Input, Output };

// The types of STEP 7 that a value may have, big-endian as the PLC stores them.
enum class ValueType { Bool, Byte, USInt, SInt, Word, UInt, Int, DWord, UDInt, DInt, Real, Time };

// Where a value stands: its area, data block (for a data block), byte and,
// for a bit, the bit; its size in bytes, 0 for a bit.
struct PlcAddress {
  velkast::Area Area = velkast::Area::DataBlock;
  uint16_t DataBlock = 0;  // 1 to 65535 in a data block, else 0
  uint16_t Byte = 0;
  uint8_t Bit = 0;   // 0 to 7, for a bit
  uint8_t Size = 0;  // 0 (a bit), 1, 2 or 4 bytes

  bool operator==(const PlcAddress&) const = default;
};

// One value as a profile's line asks for it.
struct PlcValue {
  std::string Name;         // the channel's name
  std::string AddressText;  // the address as the line writes it
  PlcAddress Address;
  ValueType Type = ValueType::Int;
  velkast::Unit Unit;
  ValueNames Names;  // the states its values name, by the profile's lookup
  velkast::Limits Limits;
};

// A value line of the profile, read: its value, or what is wrong with it.
struct ValueLine {
  int Number = 0;      // the line's number in the profile file
  std::string Label;   // its name, or its address when it has none, for its records
  std::optional<PlcValue> Value;
  std::string Problem;  // what is wrong with it, naming the field, when it has no value
};

}  // namespace velkast
