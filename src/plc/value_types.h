// The value types beyond the double word: time stamps, durations, strings,
// 64-bit numbers, counters and timers. Each is read at a byte address,
// big-endian as the PLC stores it, its type giving its size; each decodes the
// bytes the PLC answered into a neutral value, or says why they hold none.
// Every byte is the PLC's: a length or digit is checked before it is used, and
// nothing is read beyond the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "result.h"

namespace velkast {

// The types of STEP 7 decoded here, by what they hold.
enum class S7Type {
  DateAndTime,  // DT, DATE_AND_TIME: 8 bytes of BCD, 1990 to 2089, to the millisecond
  Dtl,          // DTL: 12 bytes of binary fields, 1970 to 2554, to the nanosecond
  Date,         // DATE: a word of days since 1990-01-01
  Ldt,          // LDT: 8 bytes of nanoseconds since 1970-01-01
  S5Time,       // S5TIME: a time base and three BCD digits
  TimeOfDay,    // TOD, TIME_OF_DAY: a double word of milliseconds since midnight
  LTime,        // LTIME: 8 bytes of signed nanoseconds
  String,       // STRING[n]: maximum and actual length bytes, then n bytes of the PLC's code page
  WString,      // WSTRING[n]: maximum and actual length words, then n UTF-16BE code units
  Char,         // CHAR: a byte of the PLC's code page
  WChar,        // WCHAR: a UTF-16BE code unit
  LReal,        // LREAL: an IEEE 754 double
  LInt,         // LINT: a signed 64-bit integer
  ULInt,        // ULINT: an unsigned 64-bit integer
  LWord,        // LWORD: 64 bits, unsigned
  Counter,      // COUNTER: a word of the counter area, three BCD digits
  Timer,        // TIMER: a word of the timer area, an S5 time
};

// A type as a value line names it: the type and, for STRING[n] and
// WSTRING[n], its n (1 to 254 characters), else 0.
struct TypeSpec {
  S7Type Type = S7Type::LInt;
  uint16_t Length = 0;

  bool operator==(const TypeSpec&) const = default;
};

// A moment as the PLC's clock counts it, in the PLC's own time (no zone):
// whole seconds since 1970-01-01 00:00:00 (negative before) and the
// nanoseconds into that second, 0 to 999 999 999 (the functions below take
// no other).
struct TimeStamp {
  int64_t Seconds = 0;
  uint32_t Nanoseconds = 0;

  bool operator==(const TimeStamp&) const = default;
};

// A decoded value:
//   int64_t     LINT; S5TIME, TOD and TIMER in milliseconds; COUNTER
//   uint64_t    ULINT, LWORD, exact (never through a double)
//   double      LREAL, as the PLC holds it (NaN and the infinities too: the
//               caller judges those, as for a REAL); LTIME in milliseconds,
//               the nanoseconds its fraction
//   std::string STRING, WSTRING, CHAR, WCHAR in UTF-8, control characters
//               and NUL kept as they are
//   TimeStamp   DT, DTL, DATE (its midnight), LDT
// float and bool are for the types up to the double word (REAL, BOOL), so
// that one value holds any type's.
using Decoded = std::variant<int64_t, uint64_t, double, float, bool, std::string, TimeStamp>;

// The type a value line's TYPE names, in any letter case: DT (or
// DATE_AND_TIME), DTL, DATE, LDT, S5TIME, TOD (or TIME_OF_DAY), LTIME,
// STRING[n], WSTRING[n], CHAR, WCHAR, LREAL, LINT, ULINT, LWORD, COUNTER,
// TIMER; n is 1 to 254, and a STRING or WSTRING without [n] is one of 254
// characters, as in STEP 7. Fails with the text that says what is wrong,
// naming the type as written: "<text> is no known type" for any other name
// (the types up to the double word among them), the allowed n for a length
// out of range or not written as a decimal number in brackets.
Result<TypeSpec> parseTypeSpec(std::string_view text);

// The type's name as STEP 7 writes it: "DT", "STRING[20]".
std::string typeName(const TypeSpec& type);

// The bytes the type takes at its byte address, all of which the PLC is asked
// for: 8 DT, LDT, LTIME, LREAL, LINT, ULINT, LWORD; 12 DTL; 4 TOD; 2 DATE,
// S5TIME, WCHAR, COUNTER, TIMER; 1 CHAR; 2 + n STRING[n]; 4 + 2 n WSTRING[n].
std::size_t typeSize(const TypeSpec& type);

// The value of `type` in `bytes`, the PLC's answer for it, which must be
// exactly typeSize(type) bytes; nothing beyond them is read. Fails, with the
// text the value's record shows, when the answer has another length or holds
// no value of the type:
//   - a nibble that is no BCD digit (DT, S5TIME, TIMER, COUNTER);
//   - a field beyond its range: a month 13, a 30th of February, an hour 24,
//     10^9 nanoseconds, a DTL year outside 1970 to 2554, a DATE after
//     2168-12-31, a TOD after 23:59:59.999, an LDT after 2262-04-11;
//   - an S5 time whose bits 15 to 12 are no time base 0 to 3, a counter word
//     beyond 999;
//   - a string's maximum length beyond the type's (254 for a STRING, 16382 for
//     a WSTRING), its actual length beyond its maximum or beyond the n
//     characters read; a UTF-16 surrogate without its pair.
// A DT's two-digit year 90 to 99 is 1990 to 1999, 00 to 89 is 2000 to 2089.
// The weekday of a DT or DTL is not read: the PLC derives it from the date,
// and a program that assembles a time stamp often leaves it unset. The bytes
// of a STRING or CHAR are the PLC's code page, read as Windows-1252 (Latin-1
// with the euro sign and typographic characters at 16#80 to 16#9F); every
// byte is a character.
Result<Decoded> decode(const TypeSpec& type, std::span<const uint8_t> bytes);

// The time stamp of a civil date and time (year 1 to 9999, month 1 to 12, a
// day of that month, hour 0 to 23, minute and second 0 to 59, nanoseconds 0
// to 999 999 999), as the PLC's clock gives one; nothing when any field is
// beyond its range.
std::optional<TimeStamp> timeStampOf(int year, int month, int day, int hour, int minute, int second,
                                     uint32_t nanoseconds);

// The time stamp as the text dialects show it: "2026-12-17 08:14:22.500",
// the milliseconds cut, never rounded up (a stamp never shows later than it
// is). For a stamp of the years 1 to 9999, as decode and timeStampOf give.
std::string formatTimeStamp(const TimeStamp& stamp);

// How old `stamp` is by the PLC's clock `clock`, in whole seconds: clock minus
// stamp, negative for a stamp ahead of the clock. Computed exactly and rounded
// to the nearest second, a half second away from zero (0.5 s gives 1, -0.5 s
// gives -1, 0.4999 s gives 0). For stamps of the years 1 to 9999.
int64_t ageSeconds(const TimeStamp& stamp, const TimeStamp& clock);

}  // namespace velkast
