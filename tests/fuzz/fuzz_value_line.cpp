// libFuzzer target: any bytes as the text of a profile's value line, read the
// way the profile reader reads it. The reader must give a value that holds
// together (its address fits its type, wide types and counters and timers
// included; its limits finite and rising; its SCALE one that maps), or a
// problem, nothing else.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "run/value_line.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velkast;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ValueLine line = readValueLine(1, text, 99);
  if (line.Value.has_value() == !line.Problem.empty()) std::abort();
  if (!line.Value) return 0;
  const PlcValue& value = *line.Value;
  const PlcAddress& address = value.Address;
  if (value.Name.empty() || longerThan(text, 99)) std::abort();  // 99 characters, however many bytes
  if (address.Bit > 7) std::abort();
  if ((address.Area == Area::DataBlock) != (address.DataBlock >= 1)) std::abort();
  const bool counted = address.Area == Area::Counter || address.Area == Area::Timer;
  if (value.Wide) {
    // A wide type takes its own size at a byte address, or a counter's or timer's number.
    if (address.Size != typeSize(*value.Wide) || address.Bit != 0) std::abort();
    const bool counter = value.Wide->Type == S7Type::Counter, timer = value.Wide->Type == S7Type::Timer;
    if (counter != (address.Area == Area::Counter) || timer != (address.Area == Area::Timer)) std::abort();
    if (!counted && address.Byte + address.Size > 65536) std::abort();
  } else if (valueTypeSize(value.Type) != address.Size || counted) {
    std::abort();
  }
  if (address.Area == Area::Peripheral && address.Size == 0) std::abort();
  const std::optional<double> limits[] = {value.Limits.MinError, value.Limits.MinWarning, value.Limits.MaxWarning,
                                          value.Limits.MaxError};
  std::optional<double> last;
  for (const auto& limit : limits) {
    if (!limit) continue;
    if (!std::isfinite(*limit) || (last && *limit < *last)) std::abort();  // finite, and rising
    last = limit;
  }
  if (value.Scale) {
    if (value.Scale->RawLow == value.Scale->RawHigh) std::abort();
    if (!value.Wide && value.Type == ValueType::Bool) std::abort();
  }
  return 0;
}
