#include "plc/connection.h"

#include <gtest/gtest.h>

namespace velkast {
namespace {

TEST(ParseHex4, FourDigitsOrZero) {
  const std::pair<std::string_view, int32_t> cases[] = {
      {"1a2b", 6699}, {"$1A2B", 6699}, {"$12345", 4660}, {"12345", 0}, {"$", 0},   {"$12", 0},
      {"", 0},        {"0x12", 18},    {"0200", 512},    {"FFFF", 65535}, {"ffff", 65535}, {"g0g1", 1},
      {"$$123", 291}, {"0000", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parseHex4(text), value) << text;
}

TEST(ConnectionTypeLabel, KnownTypesAndTheNumberOtherwise) {
  EXPECT_EQ(connectionTypeLabel(1), "PG");
  EXPECT_EQ(connectionTypeLabel(2), "OP");
  EXPECT_EQ(connectionTypeLabel(3), "S7 Basic");
  EXPECT_EQ(connectionTypeLabel(0), "0");
  EXPECT_EQ(connectionTypeLabel(7), "7");
}

}  // namespace
}  // namespace velkast
