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

}  // namespace
}  // namespace velkast::platform
