// libFuzzer target: any bytes as the text of a profile's value line, read the
// way the profile reader reads it. The reader must give a value that holds
// together, or a problem, nothing else.
#include <cmath>
#include <cstdint>
#include <cstdlib>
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
  if (address.Bit > 7 || valueTypeSize(value.Type) != address.Size) std::abort();
  if ((address.Area == Area::DataBlock) != (address.DataBlock >= 1)) std::abort();
  for (const auto& limit : {value.Limits.MinError, value.Limits.MinWarning, value.Limits.MaxWarning, value.Limits.MaxError})
    if (limit && !std::isfinite(*limit)) std::abort();
  return 0;
}
