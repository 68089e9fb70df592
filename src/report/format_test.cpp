#include "report/format.h"

#include <gtest/gtest.h>

namespace velkast {
namespace {

TEST(Format, HexBytesAreTwoUpperCaseDigits) {
  EXPECT_EQ(hexByte(0), "00");
  EXPECT_EQ(hexByte(10), "0A");
  EXPECT_EQ(hexByte(171), "AB");
  EXPECT_EQ(hexByte(255), "FF");
}

TEST(Format, TimeOfDay) {
  EXPECT_EQ(formatTimeOfDay({13, 5, 9}), "13:05:09");
  EXPECT_EQ(formatTimeOfDay({0, 0, 0}), "00:00:00");
  EXPECT_EQ(formatTimeOfDay({23, 59, 59}), "23:59:59");
}

TEST(Format, DatesAndTimes) {
  EXPECT_EQ(formatDateTime(DateTime{}), "30.12.99 00:00:00") << "the zero clock";
  EXPECT_EQ(formatDateTime({2022, 1, 18, 13, 5, 9}), "18.01.22 13:05:09");
  EXPECT_EQ(formatDateTime({2022, 1, 18, 13, 5, 9}, TimeShown::Minutes), "18.01.22 13:05");
  EXPECT_EQ(formatDateTime({1900, 1, 1, 12, 0, 0}), "01.01.00 12:00:00");
  EXPECT_EQ(formatDateTime({9999, 12, 31, 23, 59, 59}), "31.12.99 23:59:59");
}

TEST(Format, ValuesAndLimitsInTheirShortestText) {
  const std::pair<Value, std::string> values[] = {
      {int64_t{-1234}, "-1234"}, {int64_t{4000000000}, "4000000000"}, {true, "1"},  {false, "0"},
      {21.5f, "21.5"},           {0.1f, "0.1"},                         {-3.0f, "-3"}, {100000.0f, "100000"},
      {1.0e-7f, "0.0000001"},    {3.4e10f, "34000000000"},
      // 64-bit numbers: exact, beyond what a double holds
      {uint64_t{18446744073709551615u}, "18446744073709551615"}, {int64_t{-9223372036854775807 - 1}, "-9223372036854775808"},
      {int64_t{9007199254740993}, "9007199254740993"},           {0.1, "0.1"},
      {123456789.123456789, "123456789.12345679"},               {-2.5e-9, "-0.0000000025"},
  };
  for (const auto& [value, text] : values) EXPECT_EQ(valueText(value), text);
  EXPECT_EQ(numberText(90), "90");
  EXPECT_EQ(numberText(0.1), "0.1");
  EXPECT_EQ(numberText(-2.5), "-2.5");
  EXPECT_EQ(numberText(1e21), "1000000000000000000000") << "never an exponent";
}

// Orion's, ConText's and the trace's one line: every control becomes a blank,
// every other byte stays, UTF-8 or the code page's.
TEST(Format, OneLineHoldsNoControl) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Press 3", "Press 3"},
      {"a\r\nb\tc", "a  b c"},
      {std::string_view("x\0y\x1B\x7Fz", 6), "x y  z"},
      {"S\xC3\xBC" "d \xC2\x85 S\xFC" "d", "S\xC3\xBC" "d   S\xFC" "d"},  // UTF-8 kept, its C1 NEL a blank, ANSI kept
  };
  for (const auto& [text, line] : cases) {
    std::string out = "> ";
    appendOneLine(out, text);
    EXPECT_EQ(out, "> " + std::string(line)) << testing::PrintToString(std::string(text));
  }
}

}  // namespace
}  // namespace velkast
