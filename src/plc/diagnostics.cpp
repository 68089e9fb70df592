#include "plc/diagnostics.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace velkast {

namespace {

// The sizes of the header and of each list's records.
constexpr std::size_t kHeaderBytes = 4;
constexpr uint16_t kCycleRecord = 28, kLedRecord = 4, kStatusRecord = 40, kBufferRecord = 20;

// The LED IDs the group shows.
constexpr uint8_t kLedSf = 0x01, kLedFrce = 0x06, kLedBus1f = 0x0B, kLedBus2f = 0x0C, kLedBus3f = 0x14,
                  kLedMaint = 0x15;

std::string hexWord(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "16#%04X", value);
  return text;
}

std::string hexBytes(std::span<const uint8_t> bytes) {
  std::string text;
  char pair[4];
  for (const uint8_t byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", byte);
    text += pair;
  }
  return text;
}

// "1 record", "2 records".
std::string counted(std::size_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

Failure malformed(SzlExtract list, const std::string& what) {
  return Failure{"SZL " + hexWord(list.Id) + " index " + std::to_string(list.Index) + " malformed: " + what, {}};
}

uint16_t word(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// An answer's records, each `Size` bytes.
struct Records {
  std::size_t Count = 0;
  std::span<const uint8_t> Data;
  std::span<const uint8_t> record(std::size_t number, std::size_t size) const {
    return Data.subspan(number * size, size);
  }
};

// The records after the header, which must be of `size` bytes each and fill
// the answer exactly.
Result<Records> records(std::span<const uint8_t> answer, SzlExtract list, uint16_t size) {
  if (answer.size() < kHeaderBytes)
    return malformed(list, std::to_string(answer.size()) + " bytes, less than the list's header");
  uint16_t header[2];
  std::memcpy(header, answer.data(), sizeof header);  // the library turned it into the host's byte order
  const uint16_t recordSize = header[0], count = header[1];
  if (recordSize != size)
    return malformed(list, "records of " + std::to_string(recordSize) + " bytes, not " + std::to_string(size));
  const std::size_t needed = std::size_t{count} * size, held = answer.size() - kHeaderBytes;
  if (needed > held)
    return malformed(list, counted(count, "record") + " of " + std::to_string(size) + " bytes announced, " +
                               counted(held, "byte") + " of records came");
  if (needed < held)
    return malformed(list, counted(held - needed, "byte") + " after its " + counted(count, "record"));
  return Records{count, answer.subspan(kHeaderBytes)};
}

// The one record of a list that gives at most one, or none.
Result<std::optional<std::span<const uint8_t>>> singleRecord(std::span<const uint8_t> answer, SzlExtract list,
                                                             uint16_t size) {
  const Result<Records> all = records(answer, list, size);
  if (!all) return all.failure();
  if (all->Count > 1) return malformed(list, counted(all->Count, "record") + ", one expected");
  if (all->Count == 0) return std::optional<std::span<const uint8_t>>{};
  return std::optional<std::span<const uint8_t>>{all->record(0, size)};
}

// The record's index word must be the extract's.
Result<void> indexMatches(std::span<const uint8_t> record, SzlExtract list) {
  if (word(record, 0) != list.Index)
    return malformed(list, "the record's index is " + hexWord(word(record, 0)) + ", not " + hexWord(list.Index));
  return {};
}

LedState worse(std::optional<LedState> a, LedState b) {
  return a && static_cast<uint8_t>(*a) > static_cast<uint8_t>(b) ? *a : b;
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

// Seconds since 1970 of a valid date and time of day.
int64_t epochSeconds(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                      std::chrono::day{static_cast<unsigned>(day)}};
  return int64_t{date.time_since_epoch().count()} * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace

Result<std::optional<CycleTimes>> decodeCycleTimes(std::span<const uint8_t> answer) {
  const SzlExtract list = kSzlCycleTimes;
  const auto record = singleRecord(answer, list, kCycleRecord);
  if (!record) return record.failure();
  if (!*record) return std::optional<CycleTimes>{};
  const std::span<const uint8_t> r = **record;
  if (r[3] != 1) return malformed(list, "the record is OB " + std::to_string(r[3]) + "'s, not OB 1's");
  const auto time = [&](std::size_t at) { return static_cast<int16_t>(word(r, at)); };
  const int16_t last = time(6), shortest = time(8), longest = time(10);
  if (last < 0 || shortest < 0 || longest < 0)
    return malformed(list, "a negative cycle time (" + std::to_string(last) + ", " + std::to_string(shortest) +
                               ", " + std::to_string(longest) + " ms)");
  return std::optional<CycleTimes>{CycleTimes{last, shortest, longest}};
}

Result<LedStates> decodeLeds(std::span<const uint8_t> answer) {
  const SzlExtract list = kSzlLeds;
  const Result<Records> all = records(answer, list, kLedRecord);
  if (!all) return all.failure();
  LedStates leds;
  for (std::size_t i = 0; i < all->Count; ++i) {
    const std::span<const uint8_t> r = all->record(i, kLedRecord);
    const uint8_t id = r[1], on = r[2], flashing = r[3];
    if (on > 1 || flashing > 2)
      return malformed(list, "LED " + hexWord(word(r, 0)) + " is on " + std::to_string(on) + ", flashing " +
                                 std::to_string(flashing));
    const LedState state = flashing != 0 ? LedState::Blinking : on != 0 ? LedState::On : LedState::Off;
    switch (id) {
      case kLedSf: leds.Sf = worse(leds.Sf, state); break;
      case kLedFrce: leds.Frce = worse(leds.Frce, state); break;
      case kLedMaint: leds.Maint = worse(leds.Maint, state); break;
      case kLedBus1f:
      case kLedBus2f:
      case kLedBus3f: leds.Bf = worse(leds.Bf, state); break;
      default: break;  // a LED the group has no channel for
    }
  }
  return leds;
}

Result<ProtectionStatus> decodeProtection(std::span<const uint8_t> answer) {
  const SzlExtract list = kSzlProtection;
  const auto record = singleRecord(answer, list, kStatusRecord);
  if (!record) return record.failure();
  ProtectionStatus status;
  if (!*record) return status;
  const std::span<const uint8_t> r = **record;
  if (const Result<void> index = indexMatches(r, list); !index) return index.failure();
  const uint16_t level = word(r, 6), modeSwitch = word(r, 8), checksumsValid = word(r, 14);
  if (level > 3) return malformed(list, "protection level " + std::to_string(level));
  if (modeSwitch > 4) return malformed(list, "mode switch position " + std::to_string(modeSwitch));
  if (level != 0) status.Level = level;
  if (modeSwitch != 0) status.ModeSwitch = modeSwitch;
  if (checksumsValid != 0) {
    status.HardwareChecksum = "16#" + hexBytes(r.subspan(16, 4));
    status.ProgramChecksum = "16#" + hexBytes(r.subspan(20, 4));
  }
  return status;
}

Result<std::optional<int64_t>> decodeFreeConnections(std::span<const uint8_t> answer) {
  const SzlExtract list = kSzlConnections;
  const auto record = singleRecord(answer, list, kStatusRecord);
  if (!record) return record.failure();
  if (!*record) return std::optional<int64_t>{};
  const std::span<const uint8_t> r = **record;
  if (const Result<void> index = indexMatches(r, list); !index) return index.failure();
  const uint16_t free = word(r, 14), used = word(r, 16);
  if (used > free)
    return malformed(list, std::to_string(used) + " of " + std::to_string(free) + " free connections used");
  return std::optional<int64_t>{free - used};
}

Result<DiagnosticBuffer> decodeDiagnosticBuffer(std::span<const uint8_t> answer) {
  const SzlExtract list = kSzlDiagnosticBuffer;
  const Result<Records> all = records(answer, list, kBufferRecord);
  if (!all) return all.failure();
  DiagnosticBuffer buffer;
  buffer.Entries = static_cast<int64_t>(all->Count);
  if (all->Count == 0) return buffer;
  const std::span<const uint8_t> newest = all->record(0, kBufferRecord);
  const Result<PlcTimestamp> time = decodeTimestamp(newest.subspan(12, 8));
  if (!time) return malformed(list, "the newest entry's " + time.failure().Text);
  buffer.Newest = DiagEvent{word(newest, 0), *time};
  return buffer;
}

Result<PlcTimestamp> decodeTimestamp(std::span<const uint8_t> bytes) {
  if (bytes.size() != 8) return Failure{"time stamp of " + std::to_string(bytes.size()) + " bytes, not 8", {}};
  const auto invalid = [&](const std::string& what) {
    return Failure{"time stamp " + hexBytes(bytes) + ": " + what, {}};
  };
  // Every nibble but the last (the week day) is a decimal digit.
  for (std::size_t i = 0; i < 8; ++i) {
    if (bytes[i] >> 4 > 9 || (i < 7 && (bytes[i] & 0x0F) > 9))
      return invalid("byte " + std::to_string(i + 1) + " is no BCD number");
  }
  const auto bcd = [&](std::size_t at) { return (bytes[at] >> 4) * 10 + (bytes[at] & 0x0F); };
  PlcTimestamp stamp;
  const int year = bcd(0);
  stamp.Year = year >= 90 ? 1900 + year : 2000 + year;
  stamp.Month = bcd(1);
  stamp.Day = bcd(2);
  stamp.Hour = bcd(3);
  stamp.Minute = bcd(4);
  stamp.Second = bcd(5);
  stamp.Millisecond = bcd(6) * 10 + (bytes[7] >> 4);
  stamp.WeekDay = bytes[7] & 0x0F;
  if (stamp.Month < 1 || stamp.Month > 12) return invalid("month " + std::to_string(stamp.Month));
  if (stamp.Day < 1 || stamp.Day > daysInMonth(stamp.Year, stamp.Month))
    return invalid("day " + std::to_string(stamp.Day) + " of month " + std::to_string(stamp.Month));
  if (stamp.Hour > 23 || stamp.Minute > 59 || stamp.Second > 59) return invalid("no time of day");
  if (stamp.WeekDay < 1 || stamp.WeekDay > 7) return invalid("week day " + std::to_string(stamp.WeekDay));
  return stamp;
}

double timestampValue(const PlcTimestamp& s) {
  // Days from 30.12.1899 to 1.1.1970, the epoch of epochSeconds.
  constexpr double kEpochDay = 25569.0;
  const int64_t seconds = epochSeconds(s.Year, s.Month, s.Day, s.Hour, s.Minute, s.Second);
  return kEpochDay + (static_cast<double>(seconds) + s.Millisecond / 1000.0) / 86400.0;
}

std::optional<int64_t> eventAgeSeconds(const PlcTimestamp& stamp, const snap7::DateTime& clock) {
  if (clock.Year < 0 || clock.Year > 9999 - 1900 || clock.Month < 0 || clock.Month > 11) return std::nullopt;
  const int year = clock.Year + 1900, month = clock.Month + 1;
  if (clock.Day < 1 || clock.Day > daysInMonth(year, month) || clock.Hour < 0 || clock.Hour > 23 ||
      clock.Minute < 0 || clock.Minute > 59 || clock.Second < 0 || clock.Second > 59)
    return std::nullopt;
  return epochSeconds(year, month, clock.Day, clock.Hour, clock.Minute, clock.Second) -
         epochSeconds(stamp.Year, stamp.Month, stamp.Day, stamp.Hour, stamp.Minute, stamp.Second);
}

}  // namespace velkast
