#include "report/xml_text.h"

#include "report/format.h"

namespace velkast {

namespace {

// The length of a reference at the start of `text` ("&...;") that names a
// character XML allows, or 0 when none begins there.
std::size_t allowedReferenceLength(std::string_view text) {
  for (std::string_view entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
    if (text.starts_with(entity)) return entity.size();
  const bool hex = text.starts_with("&#x");
  if (!hex && !text.starts_with("&#")) return 0;
  const unsigned base = hex ? 16 : 10;
  std::size_t end = hex ? 3 : 2;
  char32_t value = 0;
  for (; end < text.size() && text[end] != ';'; ++end) {
    const char c = text[end];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (hex && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return 0;
    value = value * base + digit;
    if (value > 0x10FFFF) return 0;
  }
  const std::size_t digits = end - (hex ? 3 : 2);
  if (digits == 0 || end == text.size() || !xmlAllows(value)) return 0;
  return end + 1;
}

}  // namespace

bool xmlAllows(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::string xmlText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '<') escaped += "&lt;";
      else if (c == '>') escaped += "&gt;";
      else if (c == '&') {
        const std::size_t length = allowedReferenceLength(text.substr(i));
        if (length > 0) {
          escaped.append(text.substr(i, length));
          i += length;
          continue;
        }
        escaped += "&amp;";
      } else if ((c < 0x20 && c != '\t') || c == 0x7F) escaped += ' ';
      else escaped.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t length = 1;
    const char32_t character = textCharacter(text.substr(i), length);
    // A character the code page has none for, or one XML forbids, is a blank.
    if (xmlAllows(character)) {
      escaped += "&#";
      escaped += std::to_string(static_cast<unsigned long>(character));
      escaped += ';';
    } else {
      escaped += ' ';
    }
    i += length;
  }
  return escaped;
}

}  // namespace velkast
