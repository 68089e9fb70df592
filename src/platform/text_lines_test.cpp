#include <gtest/gtest.h>

#include "platform/platform.h"

namespace velkast::platform {
namespace {

TEST(SplitTextLines, LineEndsAndSpecialBytes) {
  const struct {
    std::string_view bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\rb\n", {"ab"}},            // a lone CR is dropped, not a line end
      {"\r", {}},                    // nothing but a dropped CR
      {"a\nb\x1A" "c\nd", {"a", "b"}},  // 1A ends the text
      {"\x1A" "a", {}},
      {std::string_view("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"\xE4\xF6\xFC\n", {"\xE4\xF6\xFC"}},  // 8-bit bytes pass unchanged
      {"\n", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitTextLines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST(SplitTextLines, EncodingsByTheirByteOrderMark) {
  const auto utf16 = [](std::u16string_view text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t u : text) {
      const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
      bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
  };
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"\xEF\xBB\xBFIP-Addr....: 1\r\nx", {"IP-Addr....: 1", "x"}},  // the UTF-8 mark is dropped
      {"a\xEF\xBB\xBF", {"a\xEF\xBB\xBF"}},                          // only at the start
      {"\xEF\xBB", {"\xEF\xBB"}},                                      // too short for a mark
      {utf16(u"S\u00FCd\r\n\u041C\r\n", true), {"S\xC3\xBC" "d", "\xD0\x9C"}},
      {utf16(u"S\u00FCd\r\n\u041C", false), {"S\xC3\xBC" "d", "\xD0\x9C"}},
      {utf16(u"\U0001F525\n", true), {"\xF0\x9F\x94\xA5"}},         // a surrogate pair
      {utf16(u"a\xD800" "b\n", true), {"a\xEF\xBF\xBD" "b"}},      // a lone surrogate: U+FFFD
      {utf16(u"a\x1A" "b", true), {"a"}},                            // U+001A ends the text
      {utf16(u"a", true) + "\x62", {"a"}},                            // an odd last byte is dropped
      {"\xFF\xFE", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitTextLines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace velkast::platform
