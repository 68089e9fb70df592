// Text for inside an element of the Prtg document: well-formed XML in plain
// ASCII, whatever bytes the text holds.
#pragma once

#include <string>
#include <string_view>

namespace velkast {

// The text as XML character data, all in ASCII:
//  - "&", "<" and ">" are escaped; an "&" that begins a reference is kept when
//    the reference names a character XML allows (&amp; &lt; &gt; &quot; &apos;
//    &#NN; &#xHH;), and escaped like any other otherwise;
//  - a control byte (0 to 31 but tab, and 127) becomes a blank;
//  - every character above 127 becomes a numeric reference (&#252;): a valid
//    UTF-8 sequence is read as UTF-8, any other byte in the PC's ANSI code
//    page (platform::ansiCharacter).
std::string xmlText(std::string_view text);

// Whether XML allows the character in a document: tab, LF, CR, and
// U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 to U+10FFFF.
bool xmlAllows(char32_t character);

}  // namespace velkast
