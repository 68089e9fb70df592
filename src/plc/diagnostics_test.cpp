#include "plc/diagnostics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "plc/diag_events.h"

namespace velkast {
namespace {

// The bytes that hex digits name, two each (spaces only for reading).
std::vector<uint8_t> hex(std::string_view digits) {
  std::string pairs;
  for (const char c : digits)
    if (c != ' ') pairs += c;
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(pairs.substr(i, 2), nullptr, 16)));
  return bytes;
}

// A list as Cli_ReadSZL gives it: the header (record size, record count) in
// the host's byte order, then the records as the CPU sends them, in hex.
std::vector<uint8_t> list(uint16_t recordSize, uint16_t count, std::string_view records = {}) {
  std::vector<uint8_t> bytes(4);
  const uint16_t header[2] = {recordSize, count};
  std::memcpy(bytes.data(), header, sizeof header);
  const std::vector<uint8_t> data = hex(records);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// OB1's interrupt status record: the start information (event class 16#11,
// OB1_SCAN_1 3, priority 1, OB number 1, two reserved bytes, the last,
// shortest and longest cycle as INT ms, the DATE_AND_TIME of the call), then
// the processing identifiers, the reaction word and the discard double word.
constexpr std::string_view kOb1Record =
    "11 03 01 01 C8 58  000C 0003 0019  22 01 18 13 04 00 01 23  0010 0008 00000000";
// The protection record: index 4, key switch level 1, assigned level 0, level
// in force 1, mode switch 2 (RUN-P), startup switch 0, reserved word, the
// checksums' valid mark 16#5656, the hardware configuration's checksum words,
// the user program's, 16 reserved bytes.
constexpr std::string_view kProtectionRecord =
    "0004 0001 0000 0001 0002 0000 0000 5656  1001 337B  0200 75F4  00000000000000000000000000000000";
// The communication status record: index 1, reserved PG and OS connections,
// PG and OS connections in use, configured connections and those established,
// free connections 14, of them used 2, communication load 20 %, 20 reserved bytes.
constexpr std::string_view kConnectionsRecord =
    "0001 0001 0001 0001 0000 0000 0000 000E 0002 0014  0000000000000000000000000000000000000000";
// Diagnostic buffer entries: event ID, priority class and OB number, DatID,
// info 1 (word) and info 2 (double word), DATE_AND_TIME.
constexpr std::string_view kNewestEntry = "4302 FF 68 C700 0000 08147714  22 01 18 13 04 00 01 23";
constexpr std::string_view kOlderEntry = "4301 FF 68 C700 0000 08147714  22 01 18 13 03 59 99 13";
const std::string kTwoEntries = std::string(kNewestEntry) + std::string(kOlderEntry);

TEST(DecodeDiagnostics, RealShapedAnswers) {
  const auto cycle = decodeCycleTimes(list(28, 1, kOb1Record));
  ASSERT_TRUE(cycle) << cycle.failure().Text;
  EXPECT_EQ(*cycle, (CycleTimes{12, 3, 25}));

  const auto protection = decodeProtection(list(40, 1, kProtectionRecord));
  ASSERT_TRUE(protection) << protection.failure().Text;
  EXPECT_EQ(*protection, (ProtectionStatus{1, 2, "16#020075F4", "16#1001337B"}));

  const auto free = decodeFreeConnections(list(40, 1, kConnectionsRecord));
  ASSERT_TRUE(free) << free.failure().Text;
  EXPECT_EQ(*free, 12);

  const auto buffer = decodeDiagnosticBuffer(list(20, 2, kTwoEntries));
  ASSERT_TRUE(buffer) << buffer.failure().Text;
  EXPECT_EQ(buffer->Entries, 2);
  EXPECT_EQ(buffer->Newest, (DiagEvent{0x4302, PlcTimestamp{2022, 1, 18, 13, 4, 0, 12, 3}}));

  // A CPU without such a record gives none: the channels are left out, nothing fails.
  EXPECT_EQ(*decodeCycleTimes(list(28, 0)), std::nullopt);
  EXPECT_EQ(*decodeProtection(list(40, 0)), ProtectionStatus{});
  EXPECT_EQ(*decodeFreeConnections(list(40, 0)), std::nullopt);
  EXPECT_EQ(*decodeDiagnosticBuffer(list(20, 0)), DiagnosticBuffer{});
  EXPECT_EQ(*decodeLeds(list(4, 0)), LedStates{});
  // Undefined level and switch (0) and checksums marked invalid are not given.
  EXPECT_EQ(*decodeProtection(list(40, 1, "0004 0000 0000 0000 0000 0000 0000 0000 1001337B 020075F4 "
                                          "00000000000000000000000000000000")),
            ProtectionStatus{});
}

TEST(DecodeDiagnostics, LedsAsTheGroupShowsThem) {
  // LED records: ID word (high byte: rack and master bit of an H CPU's, low
  // byte: the LED), on byte, flashing byte (1 at 2 Hz, 2 at 0.5 Hz).
  const auto leds = decodeLeds(list(4, 8,
                                    "0001 00 00"    // SF off on the one CPU...
                                    "0901 01 02"    // ...and flashing slowly on rack 1's master: the worst counts
                                    "0004 01 00"    // RUN, no channel of the group
                                    "0009 01 01"    // USR, none either
                                    "007F 01 01"    // an ID no table knows: passed over, no failure
                                    "000B 01 00"    // BF1 on
                                    "000C 00 00"    // BF2 off
                                    "0015 00 01"));  // MAINT flashing though not on: blinking
  ASSERT_TRUE(leds) << leds.failure().Text;
  EXPECT_EQ(leds->Sf, LedState::Blinking);
  EXPECT_EQ(leds->Bf, LedState::On);
  EXPECT_EQ(leds->Frce, std::nullopt) << "this CPU has no FRCE LED";
  EXPECT_EQ(leds->Maint, LedState::Blinking);
  EXPECT_EQ(decodeLeds(list(4, 1, "0014 00 01"))->Bf, LedState::Blinking) << "BF3";
  EXPECT_EQ(decodeLeds(list(4, 1, "0006 01 00"))->Frce, LedState::On);
}

// The failure's text of a decoder's result; empty when it decoded.
template <typename Value>
std::string failureText(const Result<Value>& result) {
  return result ? std::string() : result.failure().Text;
}

TEST(DecodeDiagnostics, MalformedAnswersFailAndSayWhy) {
  using Decoder = std::function<std::string(std::span<const uint8_t>)>;
  const Decoder cycle = [](auto a) { return failureText(decodeCycleTimes(a)); };
  const Decoder leds = [](auto a) { return failureText(decodeLeds(a)); };
  const Decoder protection = [](auto a) { return failureText(decodeProtection(a)); };
  const Decoder connections = [](auto a) { return failureText(decodeFreeConnections(a)); };
  const Decoder buffer = [](auto a) { return failureText(decodeDiagnosticBuffer(a)); };
  const std::string newestEvent = "4302 FF 68 C700 0000 08147714 ";
  const struct {
    const Decoder& decode;
    std::vector<uint8_t> answer;
    std::string text;
  } cases[] = {
      {leds, {}, "SZL 16#0074 index 0 malformed: 0 bytes, less than the list's header"},
      {cycle, {0x1C, 0x00, 0x01}, "SZL 16#0222 index 1 malformed: 3 bytes, less than the list's header"},
      {leds, list(6, 1, "0001 00 00 0000"), "SZL 16#0074 index 0 malformed: records of 6 bytes, not 4"},
      {buffer, list(16, 1, newestEvent), "SZL 16#00A0 index 0 malformed: records of 16 bytes, not 20"},
      {protection, list(28, 1, kOb1Record), "records of 28 bytes, not 40"},
      // More records announced than came, as a server that cuts an answer to its PDU leaves them.
      {leds, list(4, 3, "0001 00 00 0004 01 00"), "3 records of 4 bytes announced, 8 bytes of records came"},
      {buffer, list(20, 10, kTwoEntries), "10 records of 20 bytes announced, 40 bytes of records came"},
      {connections, list(40, 1, kConnectionsRecord.substr(0, 20)), "1 record of 40 bytes announced, 8 bytes of"},
      {leds, list(4, 1, "0001 00 00 00"), "1 byte after its 1 record"},
      {leds, list(4, 0, "0001"), "2 bytes after its 0 records"},
      {cycle, list(28, 2, std::string(kOb1Record) + std::string(kOb1Record)), "2 records, one expected"},
      {cycle, list(28, 1, "11 03 10 23" + std::string(kOb1Record.substr(12))), "the record is OB 35's, not OB 1's"},
      {cycle, list(28, 1, "11 03 01 01 C8 58 FFFF 0003 0019 2201181304000123 0010 0008 00000000"),
       "a negative cycle time (-1, 3, 25 ms)"},
      {leds, list(4, 1, "0001 02 00"), "LED 16#0001 is on 2, flashing 0"},
      {leds, list(4, 2, "0004 01 00 000B 01 03"), "LED 16#000B is on 1, flashing 3"},
      {protection, list(40, 1, kConnectionsRecord), "the record's index is 16#0001, not 16#0004"},
      {connections, list(40, 1, kProtectionRecord), "the record's index is 16#0004, not 16#0001"},
      {protection, list(40, 1, "0004 0001 0000 0004" + std::string(kProtectionRecord.substr(20))),
       "protection level 4"},
      {protection, list(40, 1, "0004 0001 0000 0001 0005" + std::string(kProtectionRecord.substr(25))),
       "mode switch position 5"},
      {connections,
       list(40, 1, "0001 0001 0001 0001 0000 0000 0000 0002 0003 0014 0000000000000000000000000000000000000000"),
       "3 of 2 free connections used"},
      {buffer, list(20, 1, newestEvent + "22 01 1A 13 04 00 01 23"),
       "SZL 16#00A0 index 0 malformed: the newest entry's time stamp 22011A1304000123: byte 3 is no BCD number"},
  };
  for (const auto& c : cases) {
    const std::string text = c.decode(c.answer);
    EXPECT_NE(text.find(c.text), std::string::npos) << "wanted: " << c.text << "\ngot:    " << text;
  }
  // Only the newest entry's time stamp is read: an older one's does not stand in the way.
  const std::string garbledOlder = "4301 FF 68 C700 0000 08147714 FFFFFFFFFFFFFFFF";
  EXPECT_TRUE(decodeDiagnosticBuffer(list(20, 2, std::string(kNewestEntry) + garbledOlder)));
}

TEST(DiagTimestamp, ValidStampsAndTheDigitsTheyMayNotHold) {
  const struct {
    std::string_view bytes;
    PlcTimestamp stamp;
  } valid[] = {
      {"94 02 04 23 52 16 38 86", {1994, 2, 4, 23, 52, 16, 388, 6}},
      {"90 01 01 00 00 00 00 02", {1990, 1, 1, 0, 0, 0, 0, 2}},
      {"89 12 31 23 59 59 99 97", {2089, 12, 31, 23, 59, 59, 999, 7}},
      {"00 02 29 12 30 45 05 03", {2000, 2, 29, 12, 30, 45, 50, 3}},
      {"24 02 29 06 07 08 00 95", {2024, 2, 29, 6, 7, 8, 9, 5}},
  };
  for (const auto& v : valid) {
    const Result<PlcTimestamp> stamp = decodeTimestamp(hex(v.bytes));
    ASSERT_TRUE(stamp) << v.bytes << ": " << stamp.failure().Text;
    EXPECT_EQ(*stamp, v.stamp) << v.bytes;
  }
  const struct {
    std::string_view bytes;
    std::string_view what;
  } invalid[] = {
      {"9A 02 04 23 52 16 38 86", "byte 1 is no BCD number"},
      {"94 02 04 23 52 16 3A 86", "byte 7 is no BCD number"},
      {"94 02 04 23 52 16 38 A6", "byte 8 is no BCD number"},
      {"94 13 04 23 52 16 38 86", "month 13"},
      {"94 00 04 23 52 16 38 86", "month 0"},
      {"23 02 29 00 00 00 00 04", "day 29 of month 2"},
      {"22 04 31 00 00 00 00 01", "day 31 of month 4"},
      {"22 01 00 00 00 00 00 01", "day 0 of month 1"},
      {"22 01 18 24 00 00 00 03", "no time of day"},
      {"22 01 18 13 60 00 00 03", "no time of day"},
      {"22 01 18 13 04 60 00 03", "no time of day"},
      {"22 01 18 13 04 00 00 00", "week day 0"},
      {"22 01 18 13 04 00 00 08", "week day 8"},
      {"22 01 18 13 04 00 00 0F", "week day 15"},
  };
  for (const auto& i : invalid) {
    const Result<PlcTimestamp> stamp = decodeTimestamp(hex(i.bytes));
    ASSERT_FALSE(stamp) << i.bytes;
    EXPECT_NE(stamp.failure().Text.find(i.what), std::string::npos) << i.bytes << ": " << stamp.failure().Text;
  }
  EXPECT_FALSE(decodeTimestamp(hex("22 01 18 13 04 00 00")));
}

TEST(DiagTimestamp, AsADateTimeAndAnAgeOnThePlcClock) {
  const PlcTimestamp stamp{2022, 1, 18, 13, 4, 0, 12, 3};
  // 18.01.2022 is day 44579 after 30.12.1899.
  EXPECT_NEAR(timestampValue(stamp), 44579 + (13 * 3600 + 4 * 60 + 0.012) / 86400, 1e-9);
  snap7::DateTime clock;  // 18.01.22 13:05:09
  clock.Year = 122;
  clock.Month = 0;
  clock.Day = 18;
  clock.Hour = 13;
  clock.Minute = 5;
  clock.Second = 9;
  EXPECT_EQ(eventAgeSeconds(stamp, clock), 69);
  EXPECT_EQ(eventAgeSeconds(PlcTimestamp{2022, 1, 19, 13, 5, 10, 0, 4}, clock), -86401)
      << "a clock set back: a day and a second";
  EXPECT_EQ(eventAgeSeconds(PlcTimestamp{1994, 2, 4, 23, 52, 16, 388, 6}, clock), 882105173);
  clock.Month = 1;
  clock.Day = 29;  // 29.02.2022 does not exist
  EXPECT_EQ(eventAgeSeconds(stamp, clock), std::nullopt);
}

TEST(DiagEvents, TextsOfKnownEventsAndTheNumberAlone) {
  EXPECT_EQ(eventText(0x4302), "Mode transition from STARTUP to RUN");
  EXPECT_EQ(eventText(0x4304), "STOP caused by PG STOP operation or by SFB 20 STOP");
  EXPECT_EQ(eventText(0x1381), "Request for manual warm restart");
  EXPECT_EQ(eventText(0x39C4), "Distributed I/Os: station failure, entering state");
  EXPECT_EQ(eventText(0x6981), "Interface error entering state");
  EXPECT_EQ(eventText(0x0000), "");
  EXPECT_EQ(eventText(0xB046), "");
  EXPECT_EQ(describeEvent(0x4302), "16#4302 Mode transition from STARTUP to RUN");
  EXPECT_EQ(describeEvent(0xB046), "16#B046");
  EXPECT_EQ(describeEvent(0x000A), "16#000A");
}

}  // namespace
}  // namespace velkast
