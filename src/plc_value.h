// A value in the PLC that a profile's value line names: where it stands, its
// type, and how its channel shows it. The run's profile reader makes them
// (run/value_line.cpp), the PLC side reads them (plc/values.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plc/value_types.h"
#include "readings.h"

namespace velkast {

// The PLC's memory areas a value may stand in; a LOGO!'s V memory is data
// block 1. Counters and timers are read by their number; the peripheral
// area is the CPU's one area of its cards' words past the process image
// (inputs and outputs alike, by their address).
enum class Area { DataBlock, Marker, Input, Output, Counter, Timer, Peripheral };

// The types of STEP 7 that a value may have, big-endian as the PLC stores them.
enum class ValueType { Bool, Byte, USInt, SInt, Word, UInt, Int, DWord, UDInt, DInt, Real, Time };

// Where a value stands: its area, data block (for a data block), byte and,
// for a bit, the bit; its size in bytes, 0 for a bit. A counter's or
// timer's number stands in Byte, its size is 2.
struct PlcAddress {
  velkast::Area Area = velkast::Area::DataBlock;
  uint16_t DataBlock = 0;  // 1 to 65535 in a data block, else 0
  uint16_t Byte = 0;
  uint8_t Bit = 0;    // 0 to 7, for a bit
  uint16_t Size = 0;  // 0 (a bit), 1, 2 or 4 bytes; a wide type's size (value_types.h), up to 512

  bool operator==(const PlcAddress&) const = default;
};

// A value line's SCALE, RAWLOW:RAWHIGH=LOW:HIGH: the raw number mapped
// linearly, RawLow to Low and RawHigh to High (RawLow is not RawHigh).
struct Scale {
  double RawLow = 0, RawHigh = 1, Low = 0, High = 1;
  double of(double raw) const { return Low + (raw - RawLow) * (High - Low) / (RawHigh - RawLow); }
};

// One value as a profile's line asks for it.
struct PlcValue {
  std::string Name;         // the channel's name
  std::string AddressText;  // the address as the line writes it
  PlcAddress Address;
  ValueType Type = ValueType::Int;
  std::optional<TypeSpec> Wide;  // a type beyond the double word, which then stands for Type
  std::optional<velkast::Scale> Scale;  // the raw number mapped; the channel then a decimal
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
