// The run's one rule for trimming a text, which every part applies where it
// says it trims: the characters of codes 0 to 32 at both ends are removed.
#pragma once

#include <string_view>

namespace velkast {

inline std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace velkast
