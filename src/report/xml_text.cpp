#include "report/xml_text.h"

#include "report/format.h"

namespace velkast {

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
      else if (c == '&') escaped += "&amp;";  // a reference in the text is text: PRTG shows it as written
      else escaped.push_back(isControl(c) ? ' ' : static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t length = 1;
    const char32_t character = textCharacter(text.substr(i), length);
    // A control, a character the code page has none for, or one XML forbids, is a blank.
    if (!isControl(character) && xmlAllows(character)) {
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
