#include "plc/value_types.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <limits>
#include <utility>

#include "utf8.h"

namespace velkast {

namespace {

constexpr std::array<std::pair<std::string_view, S7Type>, 17> kNames = {{
    {"DT", S7Type::DateAndTime}, {"DATE_AND_TIME", S7Type::DateAndTime}, {"DTL", S7Type::Dtl},
    {"DATE", S7Type::Date},      {"LDT", S7Type::Ldt},                   {"S5TIME", S7Type::S5Time},
    {"TOD", S7Type::TimeOfDay},  {"TIME_OF_DAY", S7Type::TimeOfDay},     {"LTIME", S7Type::LTime},
    {"CHAR", S7Type::Char},      {"WCHAR", S7Type::WChar},               {"LREAL", S7Type::LReal},
    {"LINT", S7Type::LInt},      {"ULINT", S7Type::ULInt},               {"LWORD", S7Type::LWord},
    {"COUNTER", S7Type::Counter}, {"TIMER", S7Type::Timer},
}};

constexpr uint16_t kLongestString = 254;    // the most characters a STRING[n] or WSTRING[n] of a value line has
constexpr uint16_t kLongestWString = 16382;  // the most a WSTRING in the PLC has
constexpr uint32_t kNanosecondsPerSecond = 1'000'000'000;
constexpr uint32_t kLastTimeOfDay = 86'399'999;  // 23:59:59.999
constexpr uint16_t kLastDate = 65'378;           // 2168-12-31, in days since 1990-01-01

// Windows-1252's characters for the bytes 16#80 to 16#9F; its five unassigned
// bytes (16#81, 8D, 8F, 90, 9D) stand for the control characters of the same
// number, as Windows converts them. Every other byte is its Latin-1 character.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
           return upper(x) == upper(y);
         });
}

std::string decimal(uint64_t value) { return std::to_string(value); }

// "16#" and `digits` hexadecimal digits of `value`, as STEP 7 writes a constant.
std::string hex(uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "16#";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text.push_back(kDigits[value >> shift & 15]);
  return text;
}

// "1 byte", "8 bytes".
std::string bytesText(std::size_t count) { return decimal(count) + (count == 1 ? " byte" : " bytes"); }

// Appends `value` in decimal, at least `width` digits after a minus sign.
void appendDigits(std::string& text, int64_t value, std::size_t width) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = decimal(magnitude);
  if (value < 0) text.push_back('-');
  if (digits.size() < width) text.append(width - digits.size(), '0');
  text += digits;
}

// The big-endian number of `count` bytes from `at`; the caller has checked that they are there.
uint64_t bigEndian(std::span<const uint8_t> bytes, std::size_t at, std::size_t count) {
  uint64_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value << 8 | bytes[i];
  return value;
}

// The number that the low `digits` nibbles of `value` write in BCD; nothing
// when a nibble is no decimal digit.
std::optional<unsigned> bcd(uint64_t value, int digits) {
  unsigned number = 0;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    const unsigned digit = value >> shift & 15;
    if (digit > 9) return std::nullopt;
    number = number * 10 + digit;
  }
  return number;
}

// The failure of a value that holds no value of its type.
Failure holdsNo(const TypeSpec& type, const std::string& why) {
  return Failure{"the PLC holds no " + typeName(type) + " there: " + why, {}};
}

// The reason a STRING[n] or WSTRING[n] cannot have `length`, naming it as `written`.
Failure lengthFailure(std::string_view written, S7Type type) {
  const std::string kind = type == S7Type::String ? "STRING" : "WSTRING";
  return Failure{std::string(written) + ": the length of a " + kind + " is 1 to 254 characters", {}};
}

// What is wrong with a civil date and time, or nothing when it is one.
std::optional<std::string> civilProblem(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  if (month < 1 || month > 12) return "the month is " + std::to_string(month);
  const auto lastDay = static_cast<int>(unsigned{year_month_day_last{std::chrono::year{year} / month / last}.day()});
  if (day < 1 || day > lastDay) {
    std::string text = "there is no day " + std::to_string(day) + " in ";
    appendDigits(text, year, 4);
    text.push_back('-');
    appendDigits(text, month, 2);
    return text;
  }
  if (hour < 0 || hour > 23) return "the hour is " + std::to_string(hour);
  if (minute < 0 || minute > 59) return "the minute is " + std::to_string(minute);
  if (second < 0 || second > 59) return "the second is " + std::to_string(second);
  return std::nullopt;
}

// The time stamp of a date and time that civilProblem found no problem with.
TimeStamp civilStamp(int year, int month, int day, int hour, int minute, int second, uint32_t nanoseconds) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year{year} / month / day};
  const int64_t days = date.time_since_epoch().count();
  return {days * 86400 + hour * 3600 + minute * 60 + second, nanoseconds};
}

// Appends a byte of the PLC's code page, Windows-1252, in UTF-8.
void appendCodePage(std::string& text, uint8_t byte) {
  appendUtf8(text, byte >= 0x80 && byte < 0xA0 ? kWindows1252[byte - 0x80] : char32_t{byte});
}

bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-8 text of `count` UTF-16BE code units from `at`; fails on a
// surrogate without its pair. The caller has checked that the units are there.
Result<Decoded> utf16Text(const TypeSpec& type, std::span<const uint8_t> bytes, std::size_t at, std::size_t count) {
  const auto unitAt = [&](std::size_t i) { return static_cast<uint32_t>(bigEndian(bytes, at + 2 * i, 2)); };
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t unit = unitAt(i);
    if (isHighSurrogate(unit) && i + 1 < count && isLowSurrogate(unitAt(i + 1))) {
      appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
      ++i;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      const std::string which = type.Type == S7Type::WChar ? std::string("it") : "its character " + decimal(i + 1);
      return holdsNo(type, which + " (" + hex(unit, 4) + ") is a surrogate without its pair");
    } else {
      appendUtf8(text, unit);
    }
  }
  return Decoded{std::move(text)};
}

// An S5 time word in milliseconds: the time base in bits 13 and 12 (0 10 ms,
// 1 100 ms, 2 1 s, 3 10 s; bits 15 and 14 clear) and three BCD digits.
Result<Decoded> s5Time(const TypeSpec& type, uint64_t word) {
  static constexpr int64_t kBase[] = {10, 100, 1000, 10000};
  const uint64_t base = word >> 12;
  if (base > 3)
    return holdsNo(type, "the time base " + hex(base, 1) + " is none of 0 (10 ms), 1 (100 ms), 2 (1 s), 3 (10 s)");
  const auto value = bcd(word, 3);
  if (!value) return holdsNo(type, "the time value " + hex(word & 0xFFF, 3) + " is no BCD number");
  return Decoded{int64_t{*value} * kBase[base]};
}

Result<Decoded> decodeDt(const TypeSpec& type, std::span<const uint8_t> b) {
  static constexpr const char* kFields[] = {"year", "month", "day", "hour", "minute", "second"};
  int field[6];
  for (std::size_t i = 0; i < 6; ++i) {
    const auto value = bcd(b[i], 2);
    if (!value) return holdsNo(type, std::string("the ") + kFields[i] + " " + hex(b[i], 2) + " is no BCD number");
    field[i] = static_cast<int>(*value);
  }
  // Three digits of milliseconds; the low nibble of the last byte is the weekday, not read.
  const uint64_t millisecondDigits = bigEndian(b, 6, 2) >> 4;
  const auto milliseconds = bcd(millisecondDigits, 3);
  if (!milliseconds) return holdsNo(type, "the milliseconds " + hex(millisecondDigits, 3) + " are no BCD number");
  const int year = field[0] >= 90 ? 1900 + field[0] : 2000 + field[0];
  if (const auto problem = civilProblem(year, field[1], field[2], field[3], field[4], field[5]))
    return holdsNo(type, *problem);
  return Decoded{civilStamp(year, field[1], field[2], field[3], field[4], field[5], *milliseconds * 1'000'000)};
}

Result<Decoded> decodeDtl(const TypeSpec& type, std::span<const uint8_t> b) {
  const auto year = static_cast<int>(bigEndian(b, 0, 2));
  if (year < 1970 || year > 2554) return holdsNo(type, "the year " + std::to_string(year) + " is not 1970 to 2554");
  const auto nanoseconds = static_cast<uint32_t>(bigEndian(b, 8, 4));
  // Byte 4 is the weekday, not read.
  if (const auto problem = civilProblem(year, b[2], b[3], b[5], b[6], b[7])) return holdsNo(type, *problem);
  if (nanoseconds >= kNanosecondsPerSecond)
    return holdsNo(type, "the nanoseconds " + decimal(nanoseconds) + " are more than 999999999");
  return Decoded{civilStamp(year, b[2], b[3], b[5], b[6], b[7], nanoseconds)};
}

Result<Decoded> decodeDate(const TypeSpec& type, std::span<const uint8_t> b) {
  const uint64_t days = bigEndian(b, 0, 2);
  if (days > kLastDate)
    return holdsNo(type, "its day " + decimal(days) + " after 1990-01-01 is beyond the last DATE, 2168-12-31");
  return Decoded{TimeStamp{civilStamp(1990, 1, 1, 0, 0, 0, 0).Seconds + static_cast<int64_t>(days) * 86400, 0}};
}

Result<Decoded> decodeLdt(const TypeSpec& type, std::span<const uint8_t> b) {
  const uint64_t nanoseconds = bigEndian(b, 0, 8);
  if (nanoseconds > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return holdsNo(type, "its " + decimal(nanoseconds) +
                             " nanoseconds are beyond the last LDT, 2262-04-11 23:47:16.854775807");
  return Decoded{TimeStamp{static_cast<int64_t>(nanoseconds / kNanosecondsPerSecond),
                           static_cast<uint32_t>(nanoseconds % kNanosecondsPerSecond)}};
}

Result<Decoded> decodeString(const TypeSpec& type, std::span<const uint8_t> b) {
  const unsigned most = b[0], actual = b[1];
  if (most > kLongestString)
    return holdsNo(type, "its maximum length " + decimal(most) + " is more than a STRING has (254)");
  if (actual > most)
    return holdsNo(type, "its actual length " + decimal(actual) + " is beyond its maximum " + decimal(most));
  if (actual > type.Length)
    return holdsNo(type, "its actual length " + decimal(actual) + " is beyond the " + decimal(type.Length) +
                             " characters read");
  std::string text;
  for (unsigned i = 0; i < actual; ++i) appendCodePage(text, b[2 + i]);
  return Decoded{std::move(text)};
}

Result<Decoded> decodeWString(const TypeSpec& type, std::span<const uint8_t> b) {
  const auto most = bigEndian(b, 0, 2), actual = bigEndian(b, 2, 2);
  if (most > kLongestWString)
    return holdsNo(type, "its maximum length " + decimal(most) + " is more than a WSTRING has (16382)");
  if (actual > most)
    return holdsNo(type, "its actual length " + decimal(actual) + " is beyond its maximum " + decimal(most));
  if (actual > type.Length)
    return holdsNo(type, "its actual length " + decimal(actual) + " is beyond the " + decimal(type.Length) +
                             " characters read");
  return utf16Text(type, b, 4, actual);
}

}  // namespace

Result<TypeSpec> parseTypeSpec(std::string_view text) {
  for (const auto& [name, type] : kNames)
    if (sameLetters(text, name)) return TypeSpec{type, 0};
  // STRING[n] and WSTRING[n]; without [n], STEP 7's STRING of 254 characters.
  const bool wide = !text.empty() && (text.front() == 'W' || text.front() == 'w');
  const std::string_view kind = wide ? "WSTRING" : "STRING";
  const S7Type type = wide ? S7Type::WString : S7Type::String;
  if (text.size() < kind.size() || !sameLetters(text.substr(0, kind.size()), kind))
    return Failure{std::string(text) + " is no known type", {}};
  std::string_view length = text.substr(kind.size());
  if (length.empty()) return TypeSpec{type, kLongestString};
  if (length.front() != '[') return Failure{std::string(text) + " is no known type", {}};
  if (length.size() < 3 || length.back() != ']' ||
      !std::all_of(length.begin() + 1, length.end() - 1, [](char c) { return c >= '0' && c <= '9'; }))
    return Failure{std::string(text) + ": the length of a " + std::string(kind) + " is written in brackets, " +
                       std::string(kind) + "[1] to " + std::string(kind) + "[254]",
                   {}};
  length = length.substr(1, length.size() - 2);
  unsigned characters = 0;
  const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), characters);
  if (error != std::errc() || characters < 1 || characters > kLongestString) return lengthFailure(text, type);
  return TypeSpec{type, static_cast<uint16_t>(characters)};
}

std::string typeName(const TypeSpec& type) {
  if (type.Type == S7Type::String) return "STRING[" + decimal(type.Length) + "]";
  if (type.Type == S7Type::WString) return "WSTRING[" + decimal(type.Length) + "]";
  for (const auto& [name, candidate] : kNames)
    if (candidate == type.Type) return std::string(name);
  return {};
}

std::size_t typeSize(const TypeSpec& type) {
  switch (type.Type) {
    case S7Type::DateAndTime: case S7Type::Ldt: case S7Type::LTime: case S7Type::LReal:
    case S7Type::LInt: case S7Type::ULInt: case S7Type::LWord:
      return 8;
    case S7Type::Dtl: return 12;
    case S7Type::TimeOfDay: return 4;
    case S7Type::Date: case S7Type::S5Time: case S7Type::WChar: case S7Type::Counter: case S7Type::Timer:
      return 2;
    case S7Type::Char: return 1;
    case S7Type::String: return 2 + std::size_t{type.Length};
    case S7Type::WString: return 4 + 2 * std::size_t{type.Length};
  }
  return 0;
}

Result<Decoded> decode(const TypeSpec& type, std::span<const uint8_t> b) {
  const bool isString = type.Type == S7Type::String || type.Type == S7Type::WString;
  if (isString && (type.Length < 1 || type.Length > kLongestString)) return lengthFailure(typeName(type), type.Type);
  const std::size_t size = typeSize(type);
  if (b.size() != size)
    return Failure{typeName(type) + " takes " + bytesText(size) + ", the PLC gave " + decimal(b.size()), {}};
  switch (type.Type) {
    case S7Type::DateAndTime: return decodeDt(type, b);
    case S7Type::Dtl: return decodeDtl(type, b);
    case S7Type::Date: return decodeDate(type, b);
    case S7Type::Ldt: return decodeLdt(type, b);
    case S7Type::S5Time: case S7Type::Timer: return s5Time(type, bigEndian(b, 0, 2));
    case S7Type::TimeOfDay: {
      const uint64_t milliseconds = bigEndian(b, 0, 4);
      if (milliseconds > kLastTimeOfDay)
        return holdsNo(type, "its " + decimal(milliseconds) + " milliseconds are beyond the day's last, 86399999");
      return Decoded{static_cast<int64_t>(milliseconds)};
    }
    case S7Type::LTime: {
      // Whole milliseconds (at most 2^63 / 10^6, exact in a double) and the rest's fraction.
      const auto nanoseconds = static_cast<int64_t>(bigEndian(b, 0, 8));
      return Decoded{static_cast<double>(nanoseconds / 1'000'000) +
                     static_cast<double>(nanoseconds % 1'000'000) / 1e6};
    }
    case S7Type::String: return decodeString(type, b);
    case S7Type::WString: return decodeWString(type, b);
    case S7Type::Char: {
      std::string text;
      appendCodePage(text, b[0]);
      return Decoded{std::move(text)};
    }
    case S7Type::WChar: return utf16Text(type, b, 0, 1);
    case S7Type::LReal: return Decoded{std::bit_cast<double>(bigEndian(b, 0, 8))};
    case S7Type::LInt: return Decoded{static_cast<int64_t>(bigEndian(b, 0, 8))};
    case S7Type::ULInt: case S7Type::LWord: return Decoded{bigEndian(b, 0, 8)};
    case S7Type::Counter: {
      const uint64_t word = bigEndian(b, 0, 2);
      const auto count = bcd(word, 4);
      if (!count || *count > 999)
        return holdsNo(type, "the counter word " + hex(word, 4) + " is no BCD number 0 to 999");
      return Decoded{int64_t{*count}};
    }
  }
  return Failure{typeName(type) + " is no known type", {}};
}

std::optional<TimeStamp> timeStampOf(int year, int month, int day, int hour, int minute, int second,
                                     uint32_t nanoseconds) {
  if (year < 1 || year > 9999 || nanoseconds >= kNanosecondsPerSecond) return std::nullopt;
  if (civilProblem(year, month, day, hour, minute, second)) return std::nullopt;
  return civilStamp(year, month, day, hour, minute, second, nanoseconds);
}

std::string formatTimeStamp(const TimeStamp& stamp) {
  using namespace std::chrono;
  // Days and the second of the day, counted down to the day's start also before 1970.
  int64_t days = stamp.Seconds / 86400, secondOfDay = stamp.Seconds % 86400;
  if (secondOfDay < 0) secondOfDay += 86400, --days;
  const year_month_day date{sys_days{std::chrono::days{days}}};
  std::string text;
  appendDigits(text, static_cast<int>(date.year()), 4);
  text.push_back('-');
  appendDigits(text, static_cast<unsigned>(date.month()), 2);
  text.push_back('-');
  appendDigits(text, static_cast<unsigned>(date.day()), 2);
  text.push_back(' ');
  appendDigits(text, secondOfDay / 3600, 2);
  text.push_back(':');
  appendDigits(text, secondOfDay / 60 % 60, 2);
  text.push_back(':');
  appendDigits(text, secondOfDay % 60, 2);
  text.push_back('.');
  appendDigits(text, stamp.Nanoseconds / 1'000'000, 3);
  return text;
}

int64_t ageSeconds(const TimeStamp& stamp, const TimeStamp& clock) {
  // The age is exactly `seconds` + `nanoseconds` / 10^9, 0 <= nanoseconds < 10^9.
  int64_t seconds = clock.Seconds - stamp.Seconds;
  int64_t nanoseconds = int64_t{clock.Nanoseconds} - int64_t{stamp.Nanoseconds};
  if (nanoseconds < 0) nanoseconds += kNanosecondsPerSecond, --seconds;
  // To the nearest second; a half goes up from a positive age, down from a negative one.
  const int64_t half = kNanosecondsPerSecond / 2;
  if (seconds >= 0 ? nanoseconds >= half : nanoseconds > half) ++seconds;
  return seconds;
}

}  // namespace velkast
