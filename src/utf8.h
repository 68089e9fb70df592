// UTF-8, as the parts of the run that read or write it need it: the code
// point at the start of a text, the characters a text holds, and a code
// point appended.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velkast {

// The code point of a valid UTF-8 sequence at the start of `text` (no
// overlong forms, no surrogates, nothing above U+10FFFF), and its length.
// Nothing when no valid sequence begins there.
inline std::optional<char32_t> utf8Character(std::string_view text, std::size_t& length) {
  if (text.empty()) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t size;
  char32_t value;
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < size) return std::nullopt;
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    value = value << 6 | (byte(i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  length = size;
  return value;
}

// The length in bytes of the first `count` characters of `text`: a valid
// UTF-8 sequence is one character, any other byte one of its own (a byte of
// the PC's code page). All of `text` when it has no more.
inline std::size_t characterPrefix(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (; count > 0 && at < text.size(); --count) {
    std::size_t length = 1;
    if (!utf8Character(text.substr(at), length)) length = 1;
    at += length;
  }
  return at;
}

// Whether `text` holds more than `count` characters, counted as characterPrefix counts them.
inline bool longerThan(std::string_view text, std::size_t count) { return characterPrefix(text, count) < text.size(); }

// Appends code point `c` in UTF-8.
inline void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace velkast
