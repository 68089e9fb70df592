#include "plc/measurements.h"

#include <gtest/gtest.h>

namespace velkast {
namespace {

TEST(ByteText, Modes) {
  const uint8_t buffer[] = {10, 0x66, 0, 255, 'A'};
  EXPECT_EQ(byteText(buffer, 0, "Hex"), "0A");
  EXPECT_EQ(byteText(buffer, 0, "Dec"), "10");
  EXPECT_EQ(byteText(buffer, 1, "Chr"), "f");
  EXPECT_EQ(byteText(buffer, 2, "Chr"), std::string(1, '\0'));
  EXPECT_EQ(byteText(buffer, 2, "Dec"), "0");
  EXPECT_EQ(byteText(buffer, 3, "Hex"), "FF");
  EXPECT_EQ(byteText(buffer, 3, "Dec"), "255");
  EXPECT_EQ(byteText(buffer, 4, "hex"), "") << "modes are compared exactly";
  EXPECT_EQ(byteText(buffer, 4, ""), "");
}

}  // namespace
}  // namespace velkast
