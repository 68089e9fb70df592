#include <gtest/gtest.h>

#include "run/text_lines.h"

#include <optional>

#include "support/temp_folder.h"

namespace velkast {
namespace {

using velkast::testing::TempFolder;

TEST(ReadTextLines, FromAFileAsAStream) {
  TempFolder folder;
  const auto lines = [](const std::string& path, std::size_t keep) {
    std::vector<std::string> read;
    const bool ok = readTextLines(path, keep, [&](std::string_view line) { read.emplace_back(line); });
    return ok ? std::optional(read) : std::nullopt;
  };
  EXPECT_EQ(lines(folder.file("p.txt", "one\r\ntwo\nthree"), 100), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(lines((folder.path / "missing").string(), 100), std::nullopt);
  EXPECT_EQ(lines(folder.str(), 100).value_or(std::vector<std::string>{}), std::vector<std::string>{})
      << "a folder reads as nothing";
  // Lines longer than what is kept, and longer than one read, are cut; the
  // rest of the file is read on.
  const std::string longLine(100000, 'x');
  EXPECT_EQ(lines(folder.file("long.txt", longLine + "\r\nnext\r\n" + longLine + "y\x1A" "after"), 5),
            (std::vector<std::string>{"xxxxx", "next", "xxxxx"}));
  // UTF-16 whose surrogate pair falls across two reads.
  std::string utf16 = "\xFF\xFE";
  for (int i = 0; i < 32766; ++i) utf16 += std::string("a\0", 2);
  utf16 += std::string("\x3D\xD8\x25\xDD\n\0", 6);  // U+1F525, LF
  const auto read = lines(folder.file("utf16.txt", utf16), 100000);
  ASSERT_TRUE(read && read->size() == 1);
  EXPECT_EQ(read->front(), std::string(32766, 'a') + "\xF0\x9F\x94\xA5");
}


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
  for (const auto& c : cases) EXPECT_EQ(splitTextLines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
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
  for (const auto& c : cases) EXPECT_EQ(splitTextLines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace velkast
