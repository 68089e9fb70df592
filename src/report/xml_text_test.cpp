#include "report/xml_text.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace velkast {
namespace {

TEST(XmlText, AnyBytesBecomeWellFormedAscii) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // ASCII, and the escapes of & < >
      {"Press 3, CPU 315", "Press 3, CPU 315"},
      {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
      {"\"quoted\" 'x'", "\"quoted\" 'x'"},
      // UTF-8: one to four bytes a character
      {"Presse Halle S\xC3\xBC" "d", "Presse Halle S&#252;d"},
      {"\xE2\x82\xAC \xF0\x9F\x94\xA5", "&#8364; &#128293;"},
      {"\xD0\x9C\xD0\xBE", "&#1052;&#1086;"},
      // every control becomes a blank: C0 with NUL, TAB, CR and LF, DEL, and C1 (U+0085 in UTF-8)
      {std::string_view("a\0b\x01\x1F\x7F" "c\td\r\ne\xC2\x85" "f", 15), "a b   c d  e f"},
      // a reference in the text is text: its "&" is escaped, so PRTG shows it as written, never a CR LF
      {"&amp;&lt;&#65;&#x4A;&#13;&#10;", "&amp;amp;&amp;lt;&amp;#65;&amp;#x4A;&amp;#13;&amp;#10;"},
      {"&#;&#x;&#12a;&nbsp;&", "&amp;#;&amp;#x;&amp;#12a;&amp;nbsp;&amp;"},
  };
  for (const auto& [text, xml] : cases) EXPECT_EQ(xmlText(text), xml) << testing::PrintToString(std::string(text));
}

TEST(XmlText, BytesThatAreNoUtf8AreReadInTheAnsiCodePage) {
  std::size_t length = 0;
  if (platform::ansiCharacter("\x80", length) != U'\u20AC') GTEST_SKIP() << "the PC's ANSI code page is not Windows-1252";
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Presse Halle S\xFC" "d", "Presse Halle S&#252;d"},  // as Notepad saves it
      {"\x80 \x9F \xA0 \xFF", "&#8364; &#376; &#160; &#255;"},
      {"\x81\x8D", "  "},                                      // left free by the code page: C1 controls
      {"\xC3", "&#195;"},                                    // a UTF-8 lead byte alone
      {"\xC3\xBC\xFC", "&#252;&#252;"},                      // UTF-8 and Windows-1252 side by side
      {"\xC0\xAF \xED\xA0\x80", "&#192;&#175; &#237;&#160;&#8364;"},  // overlong and surrogate: no UTF-8
  };
  for (const auto& [text, xml] : cases) EXPECT_EQ(xmlText(text), xml) << testing::PrintToString(std::string(text));
}

TEST(XmlText, CharactersXmlAllows) {
  for (const char32_t allowed : {U'\t', U'\n', U'\r', U' ', U'\uD7FF', U'\uE000', U'\uFFFD', U'\U00010000', U'\U0010FFFF'})
    EXPECT_TRUE(xmlAllows(allowed)) << static_cast<unsigned long>(allowed);
  for (const char32_t refused : {U'\0', U'\x1F', char32_t{0xD800}, char32_t{0xDFFF}, U'\uFFFE', U'\uFFFF', char32_t{0x110000}})
    EXPECT_FALSE(xmlAllows(refused)) << static_cast<unsigned long>(refused);
}

}  // namespace
}  // namespace velkast
