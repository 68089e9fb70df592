#include "plc/value_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace velkast {

// Shows a time stamp in a failed expectation as its text and exact count.
void PrintTo(const TimeStamp& stamp, std::ostream* out) {
  *out << formatTimeStamp(stamp) << " (" << stamp.Seconds << " s " << stamp.Nanoseconds << " ns)";
}

namespace {

using Bytes = std::vector<uint8_t>;

TimeStamp stamp(int year, int month, int day, int hour, int minute, int second, uint32_t nanoseconds = 0) {
  const auto made = timeStampOf(year, month, day, hour, minute, second, nanoseconds);
  EXPECT_TRUE(made) << year << "-" << month << "-" << day;
  return made.value_or(TimeStamp{});
}

// The value that the type `name` decodes from `bytes`, or the failure's text.
std::variant<Decoded, std::string> decodeNamed(std::string_view name, const Bytes& bytes) {
  const Result<TypeSpec> type = parseTypeSpec(name);
  if (!type) return "type: " + type.failure().Text;
  const Result<Decoded> value = decode(*type, bytes);
  if (!value) return value.failure().Text;
  return *value;
}

TEST(ValueTypesNames, EachNameItsTypeAndTheBytesItTakes) {
  using T = S7Type;
  const struct {
    std::string_view text;
    TypeSpec type;
    std::string_view name;  // as STEP 7 writes it
    std::size_t size;
  } cases[] = {
      {"DT", {T::DateAndTime}, "DT", 8},        {"date_and_time", {T::DateAndTime}, "DT", 8},
      {"DTL", {T::Dtl}, "DTL", 12},             {"Date", {T::Date}, "DATE", 2},
      {"LDT", {T::Ldt}, "LDT", 8},              {"S5TIME", {T::S5Time}, "S5TIME", 2},
      {"tod", {T::TimeOfDay}, "TOD", 4},        {"TIME_OF_DAY", {T::TimeOfDay}, "TOD", 4},
      {"LTIME", {T::LTime}, "LTIME", 8},        {"CHAR", {T::Char}, "CHAR", 1},
      {"WChar", {T::WChar}, "WCHAR", 2},        {"LREAL", {T::LReal}, "LREAL", 8},
      {"LINT", {T::LInt}, "LINT", 8},           {"ULINT", {T::ULInt}, "ULINT", 8},
      {"lword", {T::LWord}, "LWORD", 8},        {"COUNTER", {T::Counter}, "COUNTER", 2},
      {"TIMER", {T::Timer}, "TIMER", 2},
      {"STRING[1]", {T::String, 1}, "STRING[1]", 3},
      {"String[254]", {T::String, 254}, "STRING[254]", 256},
      {"STRING[020]", {T::String, 20}, "STRING[20]", 22},
      {"STRING", {T::String, 254}, "STRING[254]", 256},  // STEP 7's STRING without a length
      {"WSTRING[10]", {T::WString, 10}, "WSTRING[10]", 24},
      {"wstring[254]", {T::WString, 254}, "WSTRING[254]", 512},
      {"WSTRING", {T::WString, 254}, "WSTRING[254]", 512},
  };
  for (const auto& c : cases) {
    const Result<TypeSpec> type = parseTypeSpec(c.text);
    ASSERT_TRUE(type) << c.text << ": " << type.failure().Text;
    EXPECT_EQ(*type, c.type) << c.text;
    EXPECT_EQ(typeName(*type), c.name) << c.text;
    EXPECT_EQ(typeSize(*type), c.size) << c.text;
  }
}

TEST(ValueTypesNames, OtherNamesAndLengthsAreRefusedSayingWhy) {
  const struct {
    std::string_view text;
    std::string_view failure;
  } cases[] = {
      {"STRING[0]", "STRING[0]: the length of a STRING is 1 to 254 characters"},
      {"STRING[255]", "STRING[255]: the length of a STRING is 1 to 254 characters"},
      {"wstring[99999999999]", "wstring[99999999999]: the length of a WSTRING is 1 to 254 characters"},
      {"STRING[]", "STRING[]: the length of a STRING is written in brackets, STRING[1] to STRING[254]"},
      {"STRING[ 20 ]", "STRING[ 20 ]: the length of a STRING is written in brackets, STRING[1] to STRING[254]"},
      {"STRING[20", "STRING[20: the length of a STRING is written in brackets, STRING[1] to STRING[254]"},
      {"STRING[-1]", "STRING[-1]: the length of a STRING is written in brackets, STRING[1] to STRING[254]"},
      {"WSTRING[n]", "WSTRING[n]: the length of a WSTRING is written in brackets, WSTRING[1] to WSTRING[254]"},
      {"STRINGS", "STRINGS is no known type"},
      {"W", "W is no known type"},
      {"DTX", "DTX is no known type"},
      {"INT", "INT is no known type"},  // the types up to the double word are value_line's
      {"L DT", "L DT is no known type"},
  };
  for (const auto& c : cases) {
    const Result<TypeSpec> type = parseTypeSpec(c.text);
    ASSERT_FALSE(type) << c.text;
    EXPECT_EQ(type.failure().Text, c.failure);
  }
}

TEST(ValueTypesDecode, WhatThePlcHoldsBigEndian) {
  const struct {
    std::string_view type;
    Bytes bytes;
    Decoded value;
  } cases[] = {
      // Time stamps: DT's years 90 to 99 are 19xx, 00 to 89 20xx; its weekday nibble is not read.
      {"DT", {0x26, 0x12, 0x17, 0x08, 0x14, 0x22, 0x50, 0x04}, stamp(2026, 12, 17, 8, 14, 22, 500'000'000)},
      {"DT", {0x90, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02}, stamp(1990, 1, 1, 0, 0, 0)},
      {"DT", {0x89, 0x12, 0x31, 0x23, 0x59, 0x59, 0x99, 0x97}, stamp(2089, 12, 31, 23, 59, 59, 999'000'000)},
      {"DT", {0x24, 0x02, 0x29, 0x12, 0x00, 0x00, 0x00, 0x00}, stamp(2024, 2, 29, 12, 0, 0)},
      {"DTL", {0x07, 0xD8, 0x0C, 0x10, 0x03, 0x14, 0x1E, 0x14, 0x0E, 0xE6, 0xB2, 0x80},
       stamp(2008, 12, 16, 20, 30, 20, 250'000'000)},
      {"DTL", {0x09, 0xFA, 0x0C, 0x1F, 0x00, 0x17, 0x3B, 0x3B, 0x3B, 0x9A, 0xC9, 0xFF},
       stamp(2554, 12, 31, 23, 59, 59, 999'999'999)},
      {"DTL", {0x07, 0xB2, 0x01, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, TimeStamp{0, 0}},
      {"DATE", {0x00, 0x00}, stamp(1990, 1, 1, 0, 0, 0)},
      {"DATE", {0x30, 0xBD}, stamp(2024, 2, 29, 0, 0, 0)},
      {"DATE", {0xFF, 0x62}, stamp(2168, 12, 31, 0, 0, 0)},
      {"LDT", {0x18, 0xF1, 0xFC, 0x6A, 0xEE, 0xC2, 0x91, 0x00}, stamp(2026, 12, 17, 8, 14, 22, 500'000'000)},
      {"LDT", {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, stamp(2262, 4, 11, 23, 47, 16, 854'775'807)},
      // Durations in milliseconds: an S5 time's base in bits 13 and 12, then three BCD digits.
      {"S5TIME", {0x21, 0x27}, int64_t{127 * 1000}},
      {"S5TIME", {0x00, 0x00}, int64_t{0}},
      {"S5TIME", {0x09, 0x99}, int64_t{9990}},
      {"S5TIME", {0x10, 0x01}, int64_t{100}},
      {"S5TIME", {0x39, 0x99}, int64_t{9'990'000}},
      {"TIMER", {0x21, 0x27}, int64_t{127'000}},
      {"TOD", {0x00, 0x00, 0x00, 0x00}, int64_t{0}},
      {"TOD", {0x05, 0x26, 0x5B, 0xFF}, int64_t{86'399'999}},
      {"LTIME", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE9, 0x1C, 0xA0}, -1.5},
      {"LTIME", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 0.000001},
      {"LTIME", {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, -9223372036854.775808},
      // 64 bits, exact.
      {"LINT", {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, std::numeric_limits<int64_t>::min()},
      {"LINT", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, int64_t{-1}},
      {"ULINT", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::numeric_limits<uint64_t>::max()},
      {"ULINT", {0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, uint64_t{9'007'199'254'740'993}},  // 2^53 + 1
      {"LWORD", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, uint64_t{0x0123456789ABCDEF}},
      {"LREAL", {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, 3.141592653589793},
      {"COUNTER", {0x09, 0x99}, int64_t{999}},
      {"COUNTER", {0x00, 0x42}, int64_t{42}},
      // Texts in UTF-8: a STRING's bytes are Windows-1252, only its actual length counts.
      {"STRING[10]", {10, 3, 'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::string("abc")},
      {"STRING[4]", {254, 4, 'T', 'a', 'n', 'k'}, std::string("Tank")},  // the PLC's string is longer
      {"STRING[2]", {0, 0, 0xFF, 0xFF}, std::string()},
      {"STRING[5]", {5, 5, 0xE4, 0x80, 0x9F, 0x81, 0x00}, std::string("\xC3\xA4\xE2\x82\xAC\xC5\xB8\xC2\x81\0", 10)},
      {"WSTRING[4]", {0x00, 0x04, 0x00, 0x03, 0x00, 0xE4, 0xD8, 0x3D, 0xDE, 0x00, 0xD8, 0x00},
       std::string("\xC3\xA4\xF0\x9F\x98\x80")},  // ä and U+1F600 of a surrogate pair
      {"WSTRING[2]", {0x00, 0xFE, 0x00, 0x02, 0x20, 0xAC, 0x00, 0x41}, std::string("\xE2\x82\xAC" "A")},
      {"CHAR", {0xE4}, std::string("\xC3\xA4")},
      {"CHAR", {'A'}, std::string("A")},
      {"CHAR", {0x80}, std::string("\xE2\x82\xAC")},
      {"WCHAR", {0x20, 0xAC}, std::string("\xE2\x82\xAC")},
      {"WCHAR", {0x00, 0xE4}, std::string("\xC3\xA4")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeNamed(c.type, c.bytes), (std::variant<Decoded, std::string>(c.value)))
        << c.type << " " << ::testing::PrintToString(c.bytes);
  }
}

TEST(ValueTypesDecode, MalformedValuesAreErrorsSayingWhy) {
  const struct {
    std::string_view type;
    Bytes bytes;
    std::string_view failure;
  } cases[] = {
      {"DT", {0xA0, 0x12, 0x17, 0x08, 0x14, 0x22, 0x50, 0x04},
       "the PLC holds no DT there: the year 16#A0 is no BCD number"},
      {"DT", {0x26, 0x1A, 0x17, 0x08, 0x14, 0x22, 0x50, 0x04},
       "the PLC holds no DT there: the month 16#1A is no BCD number"},
      {"DT", {0x26, 0x12, 0x17, 0x08, 0x14, 0x22, 0x5A, 0x04},
       "the PLC holds no DT there: the milliseconds 16#5A0 are no BCD number"},
      {"DT", {0x26, 0x12, 0x17, 0x08, 0x14, 0x22, 0x50, 0xC4},
       "the PLC holds no DT there: the milliseconds 16#50C are no BCD number"},
      {"DT", {0x26, 0x13, 0x17, 0x08, 0x14, 0x22, 0x50, 0x04}, "the PLC holds no DT there: the month is 13"},
      {"DT", {0x26, 0x00, 0x17, 0x08, 0x14, 0x22, 0x50, 0x04}, "the PLC holds no DT there: the month is 0"},
      {"DT", {0x26, 0x12, 0x00, 0x08, 0x14, 0x22, 0x50, 0x04},
       "the PLC holds no DT there: there is no day 0 in 2026-12"},
      {"DT", {0x25, 0x02, 0x29, 0x08, 0x14, 0x22, 0x50, 0x04},
       "the PLC holds no DT there: there is no day 29 in 2025-02"},
      {"DT", {0x26, 0x12, 0x17, 0x24, 0x14, 0x22, 0x50, 0x04}, "the PLC holds no DT there: the hour is 24"},
      {"DT", {0x26, 0x12, 0x17, 0x08, 0x60, 0x22, 0x50, 0x04}, "the PLC holds no DT there: the minute is 60"},
      {"DT", {0x26, 0x12, 0x17, 0x08, 0x14, 0x60, 0x50, 0x04}, "the PLC holds no DT there: the second is 60"},
      {"DTL", {0x07, 0xB1, 0x0C, 0x1F, 0x00, 0x17, 0x3B, 0x3B, 0x00, 0x00, 0x00, 0x00},
       "the PLC holds no DTL there: the year 1969 is not 1970 to 2554"},
      {"DTL", {0x09, 0xFB, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       "the PLC holds no DTL there: the year 2555 is not 1970 to 2554"},
      {"DTL", {0x07, 0xE8, 0x0D, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       "the PLC holds no DTL there: the month is 13"},
      {"DTL", {0x07, 0xE8, 0x04, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       "the PLC holds no DTL there: there is no day 31 in 2024-04"},
      {"DTL", {0x07, 0xE8, 0x04, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       "the PLC holds no DTL there: the hour is 24"},
      {"DTL", {0x07, 0xE8, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3B, 0x9A, 0xCA, 0x00},
       "the PLC holds no DTL there: the nanoseconds 1000000000 are more than 999999999"},
      {"DATE", {0xFF, 0x63},
       "the PLC holds no DATE there: its day 65379 after 1990-01-01 is beyond the last DATE, 2168-12-31"},
      {"LDT", {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       "the PLC holds no LDT there: its 9223372036854775808 nanoseconds are beyond the last LDT, "
       "2262-04-11 23:47:16.854775807"},
      {"S5TIME", {0x41, 0x27},
       "the PLC holds no S5TIME there: the time base 16#4 is none of 0 (10 ms), 1 (100 ms), 2 (1 s), 3 (10 s)"},
      {"S5TIME", {0x21, 0xA7}, "the PLC holds no S5TIME there: the time value 16#1A7 is no BCD number"},
      {"S5TIME", {0x2F, 0x27}, "the PLC holds no S5TIME there: the time value 16#F27 is no BCD number"},
      {"TIMER", {0xF0, 0x00},
       "the PLC holds no TIMER there: the time base 16#F is none of 0 (10 ms), 1 (100 ms), 2 (1 s), 3 (10 s)"},
      {"TOD", {0x05, 0x26, 0x5C, 0x00},
       "the PLC holds no TOD there: its 86400000 milliseconds are beyond the day's last, 86399999"},
      {"COUNTER", {0x10, 0x00}, "the PLC holds no COUNTER there: the counter word 16#1000 is no BCD number 0 to 999"},
      {"COUNTER", {0x00, 0xA0}, "the PLC holds no COUNTER there: the counter word 16#00A0 is no BCD number 0 to 999"},
      {"STRING[10]", {5, 6, 'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 0, 0},
       "the PLC holds no STRING[10] there: its actual length 6 is beyond its maximum 5"},
      {"STRING[4]", {10, 5, 'a', 'b', 'c', 'd'},
       "the PLC holds no STRING[4] there: its actual length 5 is beyond the 4 characters read"},
      {"STRING[4]", {255, 1, 'a', 'b', 'c', 'd'},
       "the PLC holds no STRING[4] there: its maximum length 255 is more than a STRING has (254)"},
      {"WSTRING[2]", {0x00, 0x02, 0x00, 0x03, 0x00, 0x41, 0x00, 0x42},
       "the PLC holds no WSTRING[2] there: its actual length 3 is beyond its maximum 2"},
      {"WSTRING[2]", {0x00, 0x0A, 0x00, 0x03, 0x00, 0x41, 0x00, 0x42},
       "the PLC holds no WSTRING[2] there: its actual length 3 is beyond the 2 characters read"},
      {"WSTRING[2]", {0x40, 0x00, 0x00, 0x01, 0x00, 0x41, 0x00, 0x42},
       "the PLC holds no WSTRING[2] there: its maximum length 16384 is more than a WSTRING has (16382)"},
      {"WSTRING[2]", {0x00, 0x02, 0x00, 0x02, 0xD8, 0x3D, 0x00, 0x41},
       "the PLC holds no WSTRING[2] there: its character 1 (16#D83D) is a surrogate without its pair"},
      // The pair's second half lies beyond the actual length: it is not read.
      {"WSTRING[2]", {0x00, 0x02, 0x00, 0x01, 0xD8, 0x3D, 0xDE, 0x00},
       "the PLC holds no WSTRING[2] there: its character 1 (16#D83D) is a surrogate without its pair"},
      {"WSTRING[2]", {0x00, 0x02, 0x00, 0x02, 0x00, 0x41, 0xDC, 0x00},
       "the PLC holds no WSTRING[2] there: its character 2 (16#DC00) is a surrogate without its pair"},
      {"WCHAR", {0xD8, 0x00}, "the PLC holds no WCHAR there: it (16#D800) is a surrogate without its pair"},
      // An answer of another length than the type's is never read.
      {"DT", {0x26, 0x12, 0x17, 0x08, 0x14, 0x22, 0x50}, "DT takes 8 bytes, the PLC gave 7"},
      {"DTL", Bytes(13, 0), "DTL takes 12 bytes, the PLC gave 13"},
      {"LINT", {}, "LINT takes 8 bytes, the PLC gave 0"},
      {"CHAR", {'a', 'b'}, "CHAR takes 1 byte, the PLC gave 2"},
      {"WCHAR", {0x00, 0x41, 0x00}, "WCHAR takes 2 bytes, the PLC gave 3"},
      {"WSTRING[4]", Bytes(11, 0), "WSTRING[4] takes 12 bytes, the PLC gave 11"},
      {"STRING[10]", {10, 1, 'a'}, "STRING[10] takes 12 bytes, the PLC gave 3"},
  };
  for (const auto& c : cases) {
    // Each case's bytes in a buffer of their own size, so a read beyond them shows under the sanitizers.
    const Bytes exact(c.bytes);
    EXPECT_EQ(decodeNamed(c.type, exact), (std::variant<Decoded, std::string>(std::string(c.failure))))
        << c.type << " " << ::testing::PrintToString(c.bytes);
  }
  // A type not read by parseTypeSpec is held to the same lengths.
  const Result<Decoded> noLength = decode({S7Type::String, 0}, Bytes{0, 0});
  ASSERT_FALSE(noLength);
  EXPECT_EQ(noLength.failure().Text, "STRING[0]: the length of a STRING is 1 to 254 characters");
  const Result<Decoded> tooLong = decode({S7Type::WString, 300}, Bytes(604, 0));
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.failure().Text, "WSTRING[300]: the length of a WSTRING is 1 to 254 characters");
}

TEST(ValueTypesTimeStamp, CivilFieldsCountFrom1970AndShowAsText) {
  const struct {
    TimeStamp stamp;
    TimeStamp counted;
    std::string_view text;
  } cases[] = {
      {stamp(1970, 1, 1, 0, 0, 0), {0, 0}, "1970-01-01 00:00:00.000"},
      {stamp(1990, 1, 1, 0, 0, 0), {631'152'000, 0}, "1990-01-01 00:00:00.000"},
      {stamp(2026, 12, 17, 8, 14, 22, 500'000'000), {1'797'495'262, 500'000'000}, "2026-12-17 08:14:22.500"},
      // The milliseconds are cut, never rounded up into the next second.
      {stamp(2262, 4, 11, 23, 47, 16, 854'775'807), {9'223'372'036, 854'775'807}, "2262-04-11 23:47:16.854"},
      {stamp(2554, 12, 31, 23, 59, 59, 999'999'999), {18'460'828'799, 999'999'999}, "2554-12-31 23:59:59.999"},
      {stamp(1969, 12, 31, 23, 59, 59, 500'000'000), {-1, 500'000'000}, "1969-12-31 23:59:59.500"},
      {stamp(1, 1, 1, 0, 0, 0), {-62'135'596'800, 0}, "0001-01-01 00:00:00.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.stamp, c.counted) << c.text;
    EXPECT_EQ(formatTimeStamp(c.stamp), c.text);
  }
  const struct {
    int year, month, day, hour, minute, second;
    uint32_t nanoseconds;
  } invalid[] = {
      {2023, 2, 29, 0, 0, 0, 0}, {2100, 2, 29, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0},
      {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0},
      {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, -1, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0},
      {2024, 1, 1, 0, 0, 0, 1'000'000'000},
  };
  for (const auto& i : invalid)
    EXPECT_FALSE(timeStampOf(i.year, i.month, i.day, i.hour, i.minute, i.second, i.nanoseconds))
        << i.year << "-" << i.month << "-" << i.day << " " << i.hour << ":" << i.minute << ":" << i.second << "."
        << i.nanoseconds;
}

TEST(ValueTypesTimeStamp, AgeToThePlcClockInWholeSecondsAHalfAwayFromZero) {
  const TimeStamp clock = stamp(2026, 12, 17, 8, 15, 52);
  const struct {
    TimeStamp stamp;
    int64_t age;
  } cases[] = {
      {clock, 0},
      {stamp(2026, 12, 17, 8, 14, 22, 500'000'000), 90},  // 89.5 s
      {stamp(2026, 12, 17, 8, 14, 22, 500'000'001), 89},  // 89.499999999 s
      {stamp(2026, 12, 17, 8, 15, 51, 500'000'000), 1},
      {stamp(2026, 12, 17, 8, 15, 51, 500'000'001), 0},
      {stamp(2026, 12, 17, 8, 15, 52, 499'999'999), 0},   // ahead by 0.499999999 s
      {stamp(2026, 12, 17, 8, 15, 52, 500'000'000), -1},  // ahead by a half
      {stamp(2026, 12, 17, 8, 15, 53, 500'000'000), -2},
      {stamp(2026, 12, 16, 8, 15, 52), 86'400},
      {stamp(2027, 1, 1, 0, 0, 0), -1'266'248},
      {stamp(1990, 1, 1, 0, 0, 0), 1'797'495'352 - 631'152'000},
      {stamp(2554, 12, 31, 23, 59, 59, 999'999'999), 1'797'495'352 - 18'460'828'800},
  };
  for (const auto& c : cases) EXPECT_EQ(ageSeconds(c.stamp, clock), c.age) << formatTimeStamp(c.stamp);
}

}  // namespace
}  // namespace velkast
