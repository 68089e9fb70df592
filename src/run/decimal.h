// Numbers as the run's inputs write them: the limits of a profile's value
// lines and the ends of a plugin's ranges.
#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace velkast {

// The whole text as a finite decimal number: a sign ("+" or "-"), a point
// and an exponent if need be (90, -3.5, +1e3). Nothing for any other text.
inline std::optional<double> parseDecimal(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace velkast
