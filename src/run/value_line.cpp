#include "run/value_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "run/decimal.h"
#include "trimmed.h"
#include "utf8.h"

namespace velkast {

namespace {

constexpr std::array<std::pair<std::string_view, ValueType>, 12> kTypes = {{
    {"BOOL", ValueType::Bool},   {"BYTE", ValueType::Byte},   {"USINT", ValueType::USInt}, {"SINT", ValueType::SInt},
    {"WORD", ValueType::Word},   {"UINT", ValueType::UInt},   {"INT", ValueType::Int},     {"DWORD", ValueType::DWord},
    {"UDINT", ValueType::UDInt}, {"DINT", ValueType::DInt},   {"REAL", ValueType::Real},   {"TIME", ValueType::Time},
}};

// The unit names a value line may take from PRTG, as PRTG spells them (in
// any letter case), and what each counts; the line keeps PRTG's spelling as
// the unit's words, so a PRTG sensor shows PRTG's own unit.
constexpr std::pair<std::string_view, UnitKind> kPrtgUnits[] = {
    {"BytesBandwidth", UnitKind::Custom},     {"BytesMemory", UnitKind::Bytes},  {"BytesDisk", UnitKind::Bytes},
    {"Temperature", UnitKind::Temperature},   {"Percent", UnitKind::Percent},    {"TimeResponse", UnitKind::Milliseconds},
    {"TimeSeconds", UnitKind::Seconds},       {"TimeHours", UnitKind::Custom},   {"Count", UnitKind::Count},
    {"CPU", UnitKind::Percent},               {"BytesFile", UnitKind::Bytes},    {"SpeedDisk", UnitKind::Custom},
    {"SpeedNet", UnitKind::Custom}};

// The units this program writes itself, exactly so spelt.
constexpr std::pair<std::string_view, UnitKind> kOwnUnits[] = {{"mSec", UnitKind::Milliseconds},
                                                               {"Bytes", UnitKind::Bytes}};

// The value lookup whose names are off and on.
constexpr std::string_view kOnOffLookup = "velkast.onoff";

constexpr std::string_view kLimitNames[] = {"MIN ERROR", "MIN WARNING", "MAX WARNING", "MAX ERROR"};

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
           return upper(x) == upper(y);
         });
}

// Takes a leading prefix, in any letter case.
bool take(std::string_view& text, std::string_view prefix) {
  if (text.size() < prefix.size() || !sameLetters(text.substr(0, prefix.size()), prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Takes a decimal number from `lowest` to `highest`; nothing when the text
// does not begin with one that fits.
std::optional<unsigned> takeNumber(std::string_view& text, unsigned lowest, unsigned highest) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 5) return std::nullopt;
  unsigned value = 0;
  std::from_chars(text.data(), text.data() + digits, value);
  if (value < lowest || value > highest) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

// The byte (and for a bit, ".bit") of an address after its area and size letter.
std::optional<PlcAddress> takeLocation(std::string_view text, PlcAddress address, bool bit) {
  const auto byte = takeNumber(text, 0, 65535);
  if (!byte) return std::nullopt;
  address.Byte = static_cast<uint16_t>(*byte);
  if (bit) {
    if (!take(text, ".")) return std::nullopt;
    const auto bitNumber = takeNumber(text, 0, 7);
    if (!bitNumber) return std::nullopt;
    address.Bit = static_cast<uint8_t>(*bitNumber);
  }
  if (!text.empty()) return std::nullopt;
  return address;
}

// The size letter of a byte, word or double word, or none for a bit.
std::optional<uint8_t> takeSize(std::string_view& text, bool dataBlock) {
  // In a data block the bit form has its own letter, X.
  const char* const letters = dataBlock ? "XBWD" : "BWD";
  const uint8_t sizes[] = {0, 1, 2, 4};
  for (std::size_t i = 0; letters[i]; ++i) {
    if (take(text, std::string_view(&letters[i], 1))) return dataBlock ? sizes[i] : sizes[i + 1];
  }
  if (dataBlock) return std::nullopt;
  return 0;  // a bit: the byte follows the area's letter at once
}

// The size of an address, as its form's letter says it.
std::string_view sizeWord(uint8_t size) {
  switch (size) {
    case 0: return "a bit address";
    case 1: return "a byte address (B)";
    case 2: return "a word address (W)";
    default: return "a double-word address (D)";
  }
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t semicolon = text.find(';');
    fields.push_back(trimmed(text.substr(0, semicolon)));
    if (semicolon == std::string_view::npos) return fields;
    text.remove_prefix(semicolon + 1);
  }
}

// A number of a limit or of SCALE: a decimal comma is taken as a point ("20,5").
std::optional<double> decimalOf(std::string_view text) {
  std::string number(text);
  std::replace(number.begin(), number.end(), ',', '.');
  return parseDecimal(number);
}

// SCALE: RAWLOW:RAWHIGH=LOW:HIGH, RAWLOW not RAWHIGH.
std::optional<Scale> parseScale(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const auto pair = [](std::string_view side) -> std::optional<std::pair<double, double>> {
    const std::size_t colon = side.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto low = decimalOf(trimmed(side.substr(0, colon))), high = decimalOf(trimmed(side.substr(colon + 1)));
    if (!low || !high) return std::nullopt;
    return std::pair{*low, *high};
  };
  const auto raw = pair(text.substr(0, equals)), scaled = pair(text.substr(equals + 1));
  if (!raw || !scaled || raw->first == raw->second) return std::nullopt;
  return Scale{raw->first, raw->second, scaled->first, scaled->second};
}

bool isCountedArea(Area area) { return area == Area::Counter || area == Area::Timer; }

// Whether a wide type's channel is a number a SCALE may map: not a text, not a time stamp's age.
bool isNumberType(S7Type type) {
  switch (type) {
    case S7Type::LReal: case S7Type::LInt: case S7Type::ULInt: case S7Type::LWord: case S7Type::Counter:
    case S7Type::Timer: case S7Type::S5Time: case S7Type::TimeOfDay: case S7Type::LTime:
      return true;
    default: return false;
  }
}

// The unit of a wide type's channel when the line names none.
UnitKind defaultUnit(S7Type type) {
  switch (type) {
    case S7Type::DateAndTime: case S7Type::Dtl: case S7Type::Date: case S7Type::Ldt: return UnitKind::Seconds;
    case S7Type::S5Time: case S7Type::TimeOfDay: case S7Type::LTime: case S7Type::Timer:
      return UnitKind::Milliseconds;
    default: return UnitKind::None;
  }
}

}  // namespace

std::string addressProblem(std::string_view text) {
  if (trimmed(text).starts_with('"'))
    return "ADDRESS " + std::string(text) +
           " is a symbolic name: an optimized block cannot be read by address; give the value an absolute "
           "address in a block without optimized access";
  // What is wrong with this one, where it can be told, then the forms there are.
  std::string what;
  const std::size_t point = text.rfind('.');
  const std::string_view last = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  const bool digits = !last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (text.find_first_of(" \t") != std::string_view::npos) what = "a blank inside it; ";
  else if (text.find(',') != std::string_view::npos) what = "a comma where a point belongs; ";
  else if (digits && last.size() < 6 && std::stoi(std::string(last)) > 7 && text.substr(0, point).find('.') == std::string_view::npos &&
           text.find_first_of("0123456789") < point)
    what = "bit " + std::string(last) + ", where a bit is 0 to 7; ";
  return "ADDRESS " + std::string(text) + " is no address of a known form (" + what +
         "the forms: DB1.DBX0.0, DB1.DBB0, DB1.DBW0, DB1.DBD0; M0.0, MB0, MW0, MD0; inputs I or E and outputs "
         "Q or A the same; PIW0 or PEW0, PQW0 or PAW0; C0 or Z0, T0; V0.0, VB0, VW0, VD0; each also with %)";
}

// The forms of an address of `size` bytes (0: a bit), for a type that needs one.
std::string_view formsOf(uint8_t size) {
  switch (size) {
    case 0: return "DB1.DBX0.0, M0.0, I0.0 or E0.0, Q0.0 or A0.0, V0.0";
    case 1: return "DB1.DBB0, MB0, IB0 or EB0, QB0 or AB0, PIB0 or PEB0, PQB0 or PAB0, VB0";
    case 2: return "DB1.DBW0, MW0, IW0 or EW0, QW0 or AW0, PIW0 or PEW0, PQW0 or PAW0, VW0";
    default: return "DB1.DBD0, MD0, ID0 or ED0, QD0 or AD0, PID0 or PED0, PQD0 or PAD0, VD0";
  }
}

std::optional<PlcAddress> parseAddress(std::string_view text) {
  take(text, "%");  // TIA Portal's form of the same address
  PlcAddress address;
  if (take(text, "DB")) {
    const auto block = takeNumber(text, 1, 65535);
    if (!block || !take(text, ".DB")) return std::nullopt;
    address.DataBlock = static_cast<uint16_t>(*block);
    const auto size = takeSize(text, true);
    if (!size) return std::nullopt;
    address.Size = *size;
    return takeLocation(text, address, *size == 0);
  }
  // The peripheral area: inputs PI (PE), outputs PQ (PA), bytes, words and double words only.
  if (take(text, "PI") || take(text, "PE") || take(text, "PQ") || take(text, "PA")) {
    address.Area = Area::Peripheral;
    const uint8_t size = *takeSize(text, false);
    if (size == 0) return std::nullopt;
    address.Size = size;
    return takeLocation(text, address, false);
  }
  // A counter (C or Z) or a timer (T), by its number.
  const bool timer = take(text, "T");
  if (timer || take(text, "C") || take(text, "Z")) {
    address.Area = timer ? Area::Timer : Area::Counter;
    address.Size = 2;
    return takeLocation(text, address, false);
  }
  if (take(text, "V")) {
    address.DataBlock = 1;  // a LOGO!'s V memory
  } else if (take(text, "M")) {
    address.Area = Area::Marker;
  } else if (take(text, "I") || take(text, "E")) {
    address.Area = Area::Input;
  } else if (take(text, "Q") || take(text, "A")) {
    address.Area = Area::Output;
  } else {
    return std::nullopt;
  }
  address.Size = *takeSize(text, false);
  return takeLocation(text, address, address.Size == 0);
}

std::optional<ValueType> parseValueType(std::string_view text) {
  for (const auto& [name, type] : kTypes)
    if (sameLetters(text, name)) return type;
  return std::nullopt;
}

std::string_view valueTypeName(ValueType type) {
  for (const auto& [name, candidate] : kTypes)
    if (candidate == type) return name;
  return {};
}

uint8_t valueTypeSize(ValueType type) {
  switch (type) {
    case ValueType::Bool: return 0;
    case ValueType::Byte: case ValueType::USInt: case ValueType::SInt: return 1;
    case ValueType::Word: case ValueType::UInt: case ValueType::Int: return 2;
    default: return 4;
  }
}

ValueLine readValueLine(int number, std::string_view text, std::size_t longest) {
  ValueLine line;
  line.Number = number;
  const std::vector<std::string_view> fields = fieldsOf(text);
  const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };
  line.Label = std::string(field(0).empty() ? field(1) : field(0));
  const auto refuse = [&](std::string problem) {
    line.Problem = std::move(problem);
    return line;
  };
  if (longerThan(text, longest))
    return refuse("the line is longer than " + std::to_string(longest) + " characters after its key");
  if (fields.size() > 9)
    return refuse("the line has " + std::to_string(fields.size()) + " fields; it takes at most 9");
  PlcValue value;
  value.Name = std::string(field(0));
  value.AddressText = std::string(field(1));
  if (value.Name.empty()) return refuse("NAME is missing");
  if (field(1).empty()) return refuse("ADDRESS is missing");
  const auto address = parseAddress(field(1));
  if (!address) return refuse(addressProblem(value.AddressText));
  value.Address = *address;
  if (field(2).empty()) return refuse("TYPE is missing");
  if (const auto type = parseValueType(field(2))) {
    value.Type = *type;
    if (valueTypeSize(*type) != address->Size || isCountedArea(address->Area))
      return refuse("TYPE " + std::string(valueTypeName(*type)) + " needs " +
                    std::string(sizeWord(valueTypeSize(*type))) + ", not " + value.AddressText + " (" +
                    std::string(formsOf(valueTypeSize(*type))) + ")");
  } else {
    const Result<TypeSpec> wide = parseTypeSpec(field(2));
    if (!wide) return refuse("TYPE " + wide.failure().Text);
    value.Wide = *wide;
    // A counter or a timer stands in its own area, every other wide type at a byte address.
    const bool counted = wide->Type == S7Type::Counter || wide->Type == S7Type::Timer;
    const Area area = wide->Type == S7Type::Counter ? Area::Counter : Area::Timer;
    if (counted ? address->Area != area : address->Size != 1 || isCountedArea(address->Area))
      return refuse("TYPE " + typeName(*wide) + " needs " +
                    (counted ? std::string(area == Area::Counter ? "a counter (C or Z)" : "a timer (T)")
                             : std::string("a byte address (B)")) +
                    ", not " + value.AddressText + (counted ? "" : " (" + std::string(formsOf(1)) + ")"));
    value.Address.Size = static_cast<uint16_t>(typeSize(*wide));
    if (!counted && address->Byte + typeSize(*wide) > 65536)
      return refuse("TYPE " + typeName(*wide) + " at " + value.AddressText + " ends past byte 65535");
  }
  std::string_view unit = field(3);
  if (unit.empty()) {
    // A TIME counts milliseconds, and so do the wide durations; a time stamp's channel is its age.
    if (!value.Wide && value.Type == ValueType::Time) value.Unit = {UnitKind::Milliseconds, {}};
    if (value.Wide) value.Unit = {defaultUnit(value.Wide->Type), {}};
  } else if (take(unit, "lookup:")) {
    if (unit.empty()) return refuse("UNIT lookup: names no lookup");
    value.Names = unit == kOnOffLookup ? ValueNames{States::OnOff, {}} : ValueNames{States::Named, std::string(unit)};
  } else {
    value.Unit = {UnitKind::Custom, std::string(unit)};
    for (const auto& [own, kind] : kOwnUnits)
      if (unit == own) value.Unit.Kind = kind;
    for (const auto& [prtg, kind] : kPrtgUnits)
      if (sameLetters(unit, prtg)) value.Unit = {kind, std::string(prtg)};
  }
  std::optional<double>* const limits[] = {&value.Limits.MinError, &value.Limits.MinWarning, &value.Limits.MaxWarning,
                                           &value.Limits.MaxError};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string_view limit = field(4 + i);
    if (limit.empty()) continue;
    *limits[i] = decimalOf(limit);
    if (!*limits[i]) return refuse(std::string(kLimitNames[i]) + " " + std::string(limit) + " is no number");
  }
  // The limits that are given must rise.
  for (std::size_t i = 0, last = 4; i < 4; ++i) {
    if (!*limits[i]) continue;
    if (last < 4 && **limits[i] < **limits[last])
      return refuse(std::string(kLimitNames[i]) + " " + std::string(field(4 + i)) + " is below " +
                    std::string(kLimitNames[last]) + " " + std::string(field(4 + last)) +
                    ": the limits must rise (MIN ERROR, MIN WARNING, MAX WARNING, MAX ERROR)");
    last = i;
  }
  if (const std::string_view scale = field(8); !scale.empty()) {
    const std::optional<Scale> mapped = parseScale(scale);
    if (!mapped) return refuse("SCALE " + std::string(scale) + " is not RAWLOW:RAWHIGH=LOW:HIGH with RAWLOW not RAWHIGH");
    const bool number = value.Wide ? isNumberType(value.Wide->Type) : value.Type != ValueType::Bool;
    if (!number)
      return refuse("SCALE is for numbers, not TYPE " +
                    (value.Wide ? typeName(*value.Wide) : std::string(valueTypeName(value.Type))));
    value.Scale = mapped;
  }
  line.Value = std::move(value);
  return line;
}

}  // namespace velkast
