// The value types beyond the double word, read from plcsim's DB20, counters
// and timers (see tools/plcsim): time stamps as their age by the PLC's clock
// and their text in the group's summary, durations, strings, 64-bit numbers
// written exactly, a SCALE, TIA Portal's addresses; what the PLC holds that is
// no value of its type, each its record; a string larger than one answer,
// read in parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "product.h"
#include "support/documents.h"
#include "support/loopback.h"
#include "support/temp_folder.h"
#include "support/trace_messages.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

std::string profileWith(const std::string& address, const std::vector<std::string>& values) {
  std::string text = profileText({.Address = address, .Type = "S7 - 1500", .Description = "Line 3"});
  for (const auto& value : values) text += "SPS-Value..: " + value + "\r\n";
  return text;
}

// plcsim keeps its time stamps a fixed distance from its clock, renewed each
// second, so an age is that distance or one second more (the clock read may
// fall a second after the stamp's renewal). Each age found by `pattern` (its
// first group the age) is checked and replaced by "AGE", each shown time
// stamp by "STAMP", for the rest to be compared byte for byte.
std::string withAgesChecked(std::string text, const std::string& pattern, const std::map<std::string, long>& ages) {
  for (const auto& [name, age] : ages) {
    const std::regex found(std::regex_replace(pattern, std::regex("NAME"), name));
    std::smatch match;
    if (!std::regex_search(text, match, found)) {
      ADD_FAILURE() << "no age of " << name << " in " << text;
      continue;
    }
    const long shown = std::stol(match[1].str());
    EXPECT_TRUE(shown == age || shown == age + 1) << name << " is " << shown << " s old, not " << age;
    text.replace(static_cast<std::size_t>(match.position(1)), static_cast<std::size_t>(match.length(1)), "AGE");
  }
  return std::regex_replace(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"), "STAMP");
}

const std::vector<std::string> kEveryType = {
    "Batch end; DB20.DBB0; DT; ; ; ; ; 7200",
    "Heartbeat; %DB20.DBB8; DTL",
    "Next batch; DB20.DBB20; LDT",
    "Cycle; DB20.DBB30; S5TIME",
    "Shift start; DB20.DBB32; TOD",
    "Pulse; DB20.DBB36; LTIME",
    "Recipe; DB20.DBB44; STRING[20]",
    "Label; DB20.DBB66; WSTRING[10]",
    "Grade; DB20.DBB90; CHAR",
    "Sign; DB20.DBB92; WCHAR",
    "Level; %DB20.DBW94; INT; Percent; ; ; 90; 95,5; 0:27648=0:100",
    "Energy; DB20.DBB96; LREAL",
    "Offset; DB20.DBB104; LINT",
    "Total; DB20.DBB112; ULINT",
    "Mask; DB20.DBB120; LWORD",
    "Batches; C4; COUNTER",
    "Rest; T4; TIMER",
    "Speed; %MW20; INT",
};

struct WideValues : ::testing::Test {
  TempFolder temp;
  Installation install(const std::string& marker, LibraryKind library = LibraryKind::Real) {
    fs::remove_all(temp.path / "install");
    Installation installation(temp.path / "install", library);
    installation.file(marker, "");
    return installation;
  }
};

TEST_F(WideValues, EveryTypeInConText) {
  const Installation installation = install("Velkast.ConText");
  installation.file("P.prf", profileWith(setting().Plc, kEveryType));
  const RunResult result = installation.run({"P.prf", "PlcValues"});
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_EQ(withAgesChecked(result.Out, "ConText\\.NAME (-?\\d+),",
                            {{"Batch_end", 3600}, {"Heartbeat", 90}, {"Next_batch", -600}}),
            "ConText.Batch_end AGE, <Batch end (Sec)>\r\n"
            "ConText.Heartbeat AGE, <Heartbeat (Sec)>\r\n"
            "ConText.Next_batch AGE, <Next batch (Sec)>\r\n"
            "ConText.Cycle 127000, <Cycle (mSec)>\r\n"
            "ConText.Shift_start 29662500, <Shift start (mSec)>\r\n"
            "ConText.Pulse 1.5, <Pulse (mSec)>\r\n"
            "ConText.Level 50, <Level (Percent)>\r\n"
            "ConText.Energy 123456789.12345679, <Energy (#)>\r\n"
            "ConText.Offset -9007199254740993, <Offset (#)>\r\n"
            "ConText.Total 18446744073709551615, <Total (#)>\r\n"
            "ConText.Mask 81985529216486895, <Mask (#)>\r\n"
            "ConText.Batches 42, <Batches (#)>\r\n"
            "ConText.Rest 15000, <Rest (mSec)>\r\n"
            "ConText.Speed 1500, <Speed (#)>\r\n"
            "# (SPS) Line 3: PLC-Values (Batch end: STAMP.500; Heartbeat: STAMP.000; Next batch: STAMP.000; "
            "Recipe: Brot 500; Label: \u03A9mega \u6C34; Grade: \u00E4; Sign: \u6C34)\r\n\r\n");
}

std::string channel(const std::string& name, const std::string& value, const std::string& lines = "") {
  return "\r\n<Result><Channel>" + name + "</Channel>\r\n" + lines + "<Value>" + value + "</Value></Result>\r\n";
}

TEST_F(WideValues, EveryTypeInPrtg) {
  const Installation installation = install("Velkast.Prtg");
  installation.file("P.prf", profileWith(setting().Plc, kEveryType));
  const RunResult result = installation.run({"P.prf", "PlcValues"});
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_TRUE(wellFormedXml(result.Out));
  EXPECT_EQ(withAgesChecked(result.Out, "<Channel>NAME</Channel>\\r\\n(?:<[^\\n]*\\r\\n)*?<Value>(-?\\d+)</Value>",
                            {{"Batch end", 3600}, {"Heartbeat", 90}, {"Next batch", -600}}),
            "\r\n<Prtg>\r\n" +
                channel("Batch end", "AGE",
                        "<Unit>TimeSeconds</Unit>\r\n<LimitMode>1</LimitMode>\r\n<LimitMaxError>7200</LimitMaxError>\r\n") +
                channel("Heartbeat", "AGE", "<Unit>TimeSeconds</Unit>\r\n") +
                channel("Next batch", "AGE", "<Unit>TimeSeconds</Unit>\r\n") +
                channel("Cycle", "127000", "<Unit>TimeResponse</Unit>\r\n") +
                channel("Shift start", "29662500", "<Unit>TimeResponse</Unit>\r\n") +
                channel("Pulse", "1.5", "<Unit>TimeResponse</Unit>\r\n<Float>1</Float>\r\n") +
                channel("Level", "50",
                        "<Unit>Percent</Unit>\r\n<Float>1</Float>\r\n<LimitMode>1</LimitMode>\r\n"
                        "<LimitMaxWarning>90</LimitMaxWarning>\r\n<LimitMaxError>95.5</LimitMaxError>\r\n") +
                channel("Energy", "123456789.12345679", "<Float>1</Float>\r\n") +
                channel("Offset", "-9007199254740993") + channel("Total", "18446744073709551615") +
                channel("Mask", "81985529216486895") + channel("Batches", "42") +
                channel("Rest", "15000", "<Unit>TimeResponse</Unit>\r\n") + channel("Speed", "1500") +
                "\r\n<Text>(SPS) Line 3: PLC-Values (Batch end: STAMP.500; Heartbeat: STAMP.000; Next batch: "
                "STAMP.000; Recipe: Brot 500; Label: &#937;mega &#27700;; Grade: &#228;; Sign: &#27700;)</Text>\r\n"
                "\r\n</Prtg>\r\n\r\n");
}

// Orion's lines, and the plugin's status line, performance data and long
// output: a text where each dialect shows one, 64-bit numbers exact.
TEST_F(WideValues, OrionAndThePluginShowTextsTheirWay) {
  const std::vector<std::string> values = {"Recipe; DB20.DBB44; STRING[20]", "Label; DB20.DBB66; WSTRING[10]",
                                           "Offset; DB20.DBB104; LINT", "Total; DB20.DBB112; ULINT",
                                           "Energy; DB20.DBB96; LREAL; kWh", "Batches; C4; COUNTER"};
  Installation installation = install("Velkast.Orion");
  installation.file("P.prf", profileWith(setting().Plc, values));
  EXPECT_EQ(installation.run({"P.prf", "PlcValues"}).Out,
            "Message.Offset: Offset (#)\r\nStatistic.Offset: -9007199254740993\r\n\r\n"
            "Message.Total: Total (#)\r\nStatistic.Total: 18446744073709551615\r\n\r\n"
            "Message.Energy: Energy (kWh)\r\nStatistic.Energy: 123456789.12345679\r\n\r\n"
            "Message.Batches: Batches (#)\r\nStatistic.Batches: 42\r\n\r\n"
            "# (SPS) Line 3: PLC-Values (Recipe: Brot 500; Label: \u03A9mega \u6C34)\r\n\r\n");
  installation = install("Velkast.Nagios");
  installation.file("P.prf", profileWith(setting().Plc, values));
  const RunResult result = installation.run({"P.prf", "PlcValues"});
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_EQ(result.Out,
            "S7 OK - Line 3: 6 values | 'Offset'=-9007199254740993 'Total'=18446744073709551615 "
            "'Energy'=123456789.12345679 'Batches'=42\n"
            "Recipe: Brot 500\nLabel: \u03A9mega \u6C34\nOffset: -9007199254740993\nTotal: 18446744073709551615\n"
            "Energy: 123456789.12345679 kWh\nBatches: 42\n");
}

// What the PLC holds that is no value of its type, and lines the reader
// refuses, among good values: each its record in its place. The group then
// has no summary, so the line dialects show no text (Recipe's) this run.
TEST_F(WideValues, NoValueOfItsTypeIsThatValuesRecord) {
  const Installation installation = install("Velkast.ConText");
  installation.file("P.prf", profileWith(setting().Plc, {
      "Bad month; DB20.DBB128; DT",        "Too long; DB20.DBB136; STRING[4]", "No number; DB20.DBB144; LREAL",
      "Beyond 999; C8; COUNTER",           "Recipe; DB20.DBB44; STRING[20]",   "Tank; \"Tank\".Level; REAL",
      "Wrong place; DB20.DBW0; DT",        "Falling; MW20; INT; ; 10; 5",      "Bit scaled; M0.0; BOOL; ; ; ; ; ; 0:1=0:9",
      "No block; DB21.DBB0; LINT",         "Speed; MW20; INT"}));
  const RunResult result = installation.run({"P.prf", "PlcValues"});
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_EQ(result.Out,
            "# Error: Value Bad month: the PLC holds no DT there: the month is 13\r\n"
            "# Error: Value Too long: the PLC holds no STRING[4] there: its actual length 9 is beyond its maximum 4\r\n"
            "# Error: Value No number: the PLC holds no number there (NaN)\r\n"
            "# Error: Value Beyond 999: the PLC holds no COUNTER there: the counter word 16#1000 is no BCD number 0 "
            "to 999\r\n"
            "# Error: Value line 11 (Tank): ADDRESS \"Tank\".Level is a symbolic name: an optimized block cannot be "
            "read by address; give the value an absolute address in a block without optimized access\r\n"
            "# Error: Value line 12 (Wrong place): TYPE DT needs a byte address (B), not DB20.DBW0 (DB1.DBB0, MB0, IB0 or EB0, QB0 or AB0, PIB0 or PEB0, PQB0 or PAB0, VB0)\r\n"
            "# Error: Value line 13 (Falling): MIN WARNING 5 is below MIN ERROR 10: the limits must rise (MIN ERROR, "
            "MIN WARNING, MAX WARNING, MAX ERROR)\r\n"
            "# Error: Value line 14 (Bit scaled): SCALE is for numbers, not TYPE BOOL\r\n"
            "# Error: Value No block: SPS CPU : Item not available\r\n"
            "ConText.Speed 1500, <Speed (#)>\r\n\r\n");
}

// A STRING[254] takes 256 bytes; at PDU 240 one answer carries 222 of them,
// so it is read in two parts, the second with the other items, and decoded
// whole: the first part fills an answer of its own (14 + 4 + 222 bytes).
TEST_F(WideValues, AStringLargerThanOneAnswerIsReadInParts) {
  const std::string small = setting().address(loopback::kFirstOwnPeer + 8);
  BackgroundProgram plc({setting().PlcSim, small, "120", "pdu=240"});
  const Installation installation = install("Velkast.Nagios");
  installation.file("P.prf", profileWith(small, {"Recipe; DB20.DBB44; STRING[20]", "Long text; DB20.DBB152; STRING",
                                                 "Total; DB20.DBB112; ULINT", "Speed; MW20; INT",
                                                 "Batch end; DB20.DBB0; DT"}));
  const RunResult result = installation.run({"P.prf", "PlcValues", "Profiler.Prf"});
  // The plugin shows a time stamp beside its age.
  EXPECT_TRUE(std::regex_search(result.Out, std::regex("\nBatch end: 360[01] Sec \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.500\\)\n")))
      << result.Out;
  std::string digits;
  for (int i = 0; i < 240; ++i) digits += static_cast<char>('0' + i % 10);
  EXPECT_NE(result.Out.find("Long text: " + digits + "\n"), std::string::npos) << result.Out;
  EXPECT_NE(result.Out.find("Recipe: Brot 500\n"), std::string::npos) << result.Out;
  EXPECT_NE(result.Out.find("'Total'=18446744073709551615 'Speed'=1500 'Batch end'="), std::string::npos) << result.Out;
  std::vector<std::string> items;
  for (const auto& message : traceMessages(installation.read("Profiler.Trc")))
    if (message.starts_with("SPS Values Request") || (message.starts_with("SPS Item") && message.find("area") != std::string::npos))
      items.push_back(message);
  EXPECT_EQ(items, (std::vector<std::string>{
                       "SPS Values Request 1 of 3: 1 items",
                       "SPS Item 1 (Recipe): area DB, DB 20, start 44, length 22",
                       "SPS Values Request 2 of 3: 1 items",
                       "SPS Item 1 (Long text): area DB, DB 20, start 152, length 222",
                       "SPS Values Request 3 of 3: 4 items",
                       "SPS Item 1 (Long text): area DB, DB 20, start 374, length 34",
                       "SPS Item 2 (Total): area DB, DB 20, start 112, length 8",
                       "SPS Item 3 (Speed): area M, start 20, length 2",
                       "SPS Item 4 (Batch end): area DB, DB 20, start 0, length 8",
                   }));
}

// A DATE is its midnight; a LOGO!'s run reads no clock, so its time stamps have no age.
TEST_F(WideValues, ADateAndATimeStampWithoutAClock) {
  Installation installation = install("Velkast.ConText");
  installation.file("P.prf", profileWith(setting().Plc, {"Day; DB20.DBB28; DATE"}));
  const std::string out = installation.run({"P.prf", "PlcValues"}).Out;
  EXPECT_TRUE(std::regex_match(out, std::regex("ConText\\.Day \\d+, <Day \\(Sec\\)>\r\n"
                                               "# \\(SPS\\) Line 3: PLC-Values \\(Day: 2026-12-17 00:00:00\\.000\\)\r\n\r\n")))
      << out;
  std::string logo = profileText({.Address = setting().Plc, .Type = "LOGO!", .Description = "Line 3",
                                  .LocalTsap = "02.00", .RemoteTsap = "02.00"});
  logo += "SPS-Value..: Stamp; VB100; DT\r\nSPS-Value..: Word; VW20; WORD\r\n";
  installation.file("L.prf", logo);
  EXPECT_EQ(installation.run({"L.prf", "PlcValues"}).Out,
            "# Error: Value Stamp: the PLC's clock could not be read, so the time stamp's age is unknown\r\n"
            "ConText.Word 777, <Word (#)>\r\n\r\n");
}

// The library's server has no peripheral area, so the stand-in library shows
// what the requests ask for: the peripheral area (0x80) by byte, counters
// (0x1C) and timers (0x1D) by number in their own word lengths, batched in
// one request; an input and an output card's byte at one address are one
// item of the one peripheral area. Each item's bytes are the stand-in's
// 0x11, 0x22...: the counter's 16#2200 is no BCD number.
TEST_F(WideValues, PeripheralCounterAndTimerItemsAsTheLibraryIsAsked) {
  const Installation installation = install("Velkast.ConText", LibraryKind::StandIn);
  installation.file("P.prf", profileWith("10.1.2.3", {"Level; %PIW256; INT; Percent; ; ; ; ; 0:27648=0:100",
                                                       "Batches; Z4; COUNTER", "Rest; T4; TIMER", "Card in; PEB3; BYTE",
                                                       "Card out; PQB3; BYTE"}));
  const fs::path log = temp.path / "calls.log";
  const RunResult result = installation.runWith({.Arguments = {"P.prf", "PlcValues"}, .Log = log});
  EXPECT_EQ(result.Out,
            "ConText.Level 15.80222800925926, <Level (Percent)>\r\n"
            "# Error: Value Batches: the PLC holds no COUNTER there: the counter word 16#2200 is no BCD number 0 to "
            "999\r\n"
            "ConText.Rest 3000000, <Rest (mSec)>\r\n"
            "ConText.Card_in 68, <Card in (#)>\r\nConText.Card_out 68, <Card out (#)>\r\n\r\n");
  const std::string calls = contentOf(log);
  EXPECT_NE(calls.find("Cli_ReadMultiVars 4 80:0:2:256:2 1C:0:28:4:1 1D:0:29:4:1 80:0:2:3:1\n"), std::string::npos)
      << calls;
}

}  // namespace
}  // namespace velkast::testing
