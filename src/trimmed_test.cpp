#include "trimmed.h"

#include <gtest/gtest.h>

namespace velkast {
namespace {

TEST(Trimmed, CodesZeroTo32AtBothEnds) {
  EXPECT_EQ(trimmed(" \t\r\n\x01 a b \x1F "), "a b");
  EXPECT_EQ(trimmed("   "), "");
  EXPECT_EQ(trimmed("\xA0x\xA0"), "\xA0x\xA0") << "only codes 0 to 32 are trimmed";
}

}  // namespace
}  // namespace velkast
