// Text for inside an element of the Prtg document: well-formed XML in plain
// ASCII, whatever bytes the text holds.
#pragma once

#include <string>
#include <string_view>

namespace velkast {

// The text as XML character data, all in ASCII, that PRTG shows as the text
// itself on one line:
//  - "&", "<" and ">" are escaped, every "&" (a reference written in the text
//    is text, and shows as written);
//  - every control character (C0 with TAB, CR, LF and NUL, DEL, C1) becomes
//    a blank;
//  - every other character above 127 becomes a numeric reference (&#252;): a
//    valid UTF-8 sequence is read as UTF-8, any other byte in the PC's ANSI
//    code page (platform::ansiCharacter).
std::string xmlText(std::string_view text);

// Whether XML allows the character in a document: tab, LF, CR, and
// U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 to U+10FFFF.
bool xmlAllows(char32_t character);

}  // namespace velkast
