// The PLC values group: the profile's value lines read from plcsim's fixed
// memory (see tools/plcsim), every type and address form, in as few requests
// as the PDU allows; bad lines and refused items among good ones; the cap of
// a sensor's channels; and what only the stand-in library or a misbehaving
// peer can show.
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

// A profile of press 3 at `address` with the value lines `values` ("NAME; ADDRESS; TYPE...").
std::string profileWith(const std::string& address, const std::vector<std::string>& values,
                        const std::string& type = "S7 - 300") {
  std::string text = profileText({.Address = address, .Type = type, .Description = "Press 3",
                                  .LocalTsap = type == "LOGO!" ? "02.00" : "", .RemoteTsap = type == "LOGO!" ? "02.00" : ""});
  for (const auto& value : values) text += "SPS-Value..: " + value + "\r\n";
  return text;
}

struct Values : ::testing::Test {
  TempFolder temp;
  Installation install(LibraryKind library, const std::string& marker) {
    fs::remove_all(temp.path / "install");
    Installation installation(temp.path / "install", library);
    installation.file(marker, "");
    return installation;
  }
};

// Every type, every address form, and items that several lines name read once.
TEST_F(Values, EveryTypeAndAddressFormInPrtg) {
  const Installation installation = install(LibraryKind::Real, "Velkast.Prtg");
  installation.file("P.prf", profileWith(setting().Plc, {
      "Bit set; DB10.DBX0.1; BOOL",       "Bit clear; db10.dbx0.2; bool",   "Byte; DB10.DBB1; BYTE",
      "Small; DB10.DBB1; SINT",           "Unsigned small; DB10.DBB1; USINT", "Int; DB10.DBW2; INT",
      "Tank level; DB10.DBD4; REAL; Percent; ; ; 90; 95", "Cycles; DB10.DBD8; UDINT; Count",
      "Double word; DB10.DBD8; DWORD",    "Double int; DB10.DBD12; DINT",   "Tenth; DB10.DBD16; REAL",
      "Word; DB10.DBW20; WORD",           "Unsigned; DB10.DBW20; UINT",     "Delay; DB10.DBD24; TIME",
      "Marker bit; M0.7; BOOL",           "Motor speed; MW20; INT; rpm",    "Marker double; MD24; DINT",
      "Door; I0.3; BOOL; lookup:velkast.onoff", "Input byte; EB2; BYTE",    "Input word; IW4; WORD",
      "Output bit; A0.0; BOOL",           "Output word; QW2; INT; ; 0; 10; 400; 1000"}));
  const RunResult result = installation.run({"P.prf", "PlcValues", "Profiler.Prf"});
  const auto channel = [](const std::string& name, const std::string& value, const std::string& lines = "") {
    return "\r\n<Result><Channel>" + name + "</Channel>\r\n" + lines + "<Value>" + value + "</Value></Result>\r\n";
  };
  EXPECT_EQ(result.Out,
            "\r\n<Prtg>\r\n" + channel("Bit set", "1") + channel("Bit clear", "0") + channel("Byte", "200") +
                channel("Small", "-56") + channel("Unsigned small", "200") + channel("Int", "-1234") +
                channel("Tank level", "21.5",
                        "<Unit>Percent</Unit>\r\n<Float>1</Float>\r\n<LimitMode>1</LimitMode>\r\n"
                        "<LimitMaxWarning>90</LimitMaxWarning>\r\n<LimitMaxError>95</LimitMaxError>\r\n") +
                channel("Cycles", "4000000000", "<Unit>Count</Unit>\r\n") + channel("Double word", "4000000000") +
                channel("Double int", "-123456") + channel("Tenth", "0.1", "<Float>1</Float>\r\n") +
                channel("Word", "40000") + channel("Unsigned", "40000") +
                channel("Delay", "-2500", "<Unit>TimeResponse</Unit>\r\n") + channel("Marker bit", "1") +
                channel("Motor speed", "1500", "<Unit>Custom</Unit>\r\n<CustomUnit>rpm</CustomUnit>\r\n") +
                channel("Marker double", "123456789") +
                channel("Door", "1", "<ValueLookup>velkast.onoff</ValueLookup>\r\n") + channel("Input byte", "85") +
                channel("Input word", "4660") + channel("Output bit", "1") +
                channel("Output word", "500",
                        "<LimitMode>1</LimitMode>\r\n<LimitMinError>0</LimitMinError>\r\n"
                        "<LimitMinWarning>10</LimitMinWarning>\r\n<LimitMaxWarning>400</LimitMaxWarning>\r\n"
                        "<LimitMaxError>1000</LimitMaxError>\r\n") +
                "\r\n<Text>(SPS) Press 3: PLC-Values</Text>\r\n\r\n</Prtg>\r\n\r\n");
  EXPECT_TRUE(wellFormedXml(result.Out));
  const auto trace = traceMessages(installation.read("Profiler.Trc"));
  EXPECT_NE(std::find(trace.begin(), trace.end(), "SPS Values Request 1 of 1: 18 items"), trace.end())
      << "22 lines name 18 items, each read once";
  EXPECT_NE(std::find(trace.begin(), trace.end(), "SPS Item 5 (Tank level): area DB, DB 10, start 4, length 4"),
            trace.end());
  const auto answer = std::find(trace.begin(), trace.end(), "SPS Item 5 (Tank level): OK");
  ASSERT_NE(answer, trace.end());
  EXPECT_EQ(*(answer + 1), "DMP 41 AC 00 00 " + std::string(36, ' ') + "  A...");
}

TEST_F(Values, TheLogoWayAndTheLineDialects) {
  const std::vector<std::string> values = {"V bit; V0.2; BOOL", "V byte; VB10; BYTE", "V word; VW20; WORD; l/min",
                                           "V real; VD30; REAL; Temperature"};
  Installation installation = install(LibraryKind::Real, "Velkast.ConText");
  installation.file("L.prf", profileWith(setting().Plc, values, "LOGO!"));
  EXPECT_EQ(installation.run({"L.prf", "PlcValues"}).Out,
            "ConText.V_bit 1, <V bit (#)>\r\nConText.V_byte 42, <V byte (#)>\r\nConText.V_word 777, <V word (l/min)>\r\n"
            "ConText.V_real 98.6, <V real (Temperature)>\r\n# (SPS) Press 3: PLC-Values\r\n\r\n");
  installation = install(LibraryKind::Real, "Velkast.Orion");
  installation.file("L.prf", profileWith(setting().Plc, values, "LOGO!"));
  EXPECT_EQ(installation.run({"L.prf", "PlcValues"}).Out,
            "Message.V_bit: V bit (#)\r\nStatistic.V_bit: 1\r\n\r\nMessage.V_byte: V byte (#)\r\nStatistic.V_byte: 42\r\n\r\n"
            "Message.V_word: V word (l/min)\r\nStatistic.V_word: 777\r\n\r\n"
            "Message.V_real: V real (Temperature)\r\nStatistic.V_real: 98.6\r\n\r\n# (SPS) Press 3: PLC-Values\r\n\r\n");
}

// Bad lines, an item beyond the data block, a data block that does not exist
// and a REAL that is no number, among good values: each gives its record in
// its place, the rest are read, and the group has no summary.
TEST_F(Values, WhatGoesWrongPerValueAndTheRestStillComes) {
  const Installation installation = install(LibraryKind::Real, "Velkast.ConText");
  installation.file("P.prf", profileWith(setting().Plc, {
      "Int; DB10.DBW2; INT",          "Wrong size; DB10.DBB7; INT",   "; DB10.DBB7; BYTE",
      "No type; MW20",                "Odd type; MW20; FLOAT",        "Beyond; DB10.DBW200; WORD",
      "No block; DB99.DBB0; BYTE",    "Bad address; DB10.DBQ0; BYTE", "Bad limit; MW20; INT; ; x",
      "No number; DB10.DBD28; REAL",  "Infinite; DB10.DBD32; REAL",   "Word; DB10.DBW20; WORD"}));
  const RunResult result = installation.run({"P.prf", "PlcValues"});
  EXPECT_EQ(result.Out,
            "ConText.Int -1234, <Int (#)>\r\n"
            "# Error: Value line 7 (Wrong size): TYPE INT needs a word address (W), not DB10.DBB7 (DB1.DBW0, MW0, IW0 or EW0, QW0 or AW0, PIW0 or PEW0, PQW0 or PAW0, VW0)\r\n"
            "# Error: Value line 8 (DB10.DBB7): NAME is missing\r\n"
            "# Error: Value line 9 (No type): TYPE is missing\r\n"
            "# Error: Value line 10 (Odd type): TYPE FLOAT is no known type\r\n"
            "# Error: Value Beyond: SPS CPU : Address out of range\r\n"
            "# Error: Value No block: SPS CPU : Item not available\r\n"
            "# Error: Value line 13 (Bad address): ADDRESS DB10.DBQ0 is no address of a known form (the forms: DB1.DBX0.0, DB1.DBB0, DB1.DBW0, DB1.DBD0; M0.0, MB0, MW0, MD0; inputs I or E and outputs Q or A the same; PIW0 or PEW0, PQW0 or PAW0; C0 or Z0, T0; V0.0, VB0, VW0, VD0; each also with %)\r\n"
            "# Error: Value line 14 (Bad limit): MIN ERROR x is no number\r\n"
            "# Error: Value No number: the PLC holds no number there (NaN)\r\n"
            "# Error: Value Infinite: the PLC holds no number there (infinite)\r\n"
            "ConText.Word 40000, <Word (#)>\r\n\r\n");
  EXPECT_EQ(result.ExitCode, 0);
  // A value line whose key is mistyped is its record, in its place among the others; and
  // only where the values are asked for.
  installation.file("P.prf", profileWith(setting().Plc, {"Int; DB10.DBW2; INT"}) +
                                 "SPS-Value.: Tank; DB10.DBD4; REAL\r\n");
  EXPECT_EQ(installation.run({"P.prf", "PlcValues"}).Out,
            "ConText.Int -1234, <Int (#)>\r\n"
            "# Error: Value line 7 (SPS-Value.:): the key of a value line is \"SPS-Value..: \" (13 characters), "
            "not \"SPS-Value.: T\"\r\n\r\n");
  EXPECT_EQ(installation.run({"P.prf", "PduParams"}).Out.find("SPS-Value"), std::string::npos);
  // No value lines at all.
  installation.file("P.prf", profileWith(setting().Plc, {}));
  EXPECT_EQ(installation.run({"P.prf", "PlcValues"}).Out,
            "# Error: PLC Values: the profile has no value lines (SPS-Value..: )\r\n\r\n");
}

// More values than one request holds: at a PDU of 240 a request takes 19
// items, at 480 the most a request may take, 20.
TEST_F(Values, MoreValuesThanOneRequestHolds) {
  const std::string small = setting().address(loopback::kFirstOwnPeer + 2);
  BackgroundProgram plc({setting().PlcSim, small, "120", "pdu=240"});
  std::vector<std::string> values;
  for (int i = 0; i < 25; ++i) values.push_back("B" + std::to_string(i) + "; DB1.DBB" + std::to_string(i) + "; BYTE");
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {small, {"SPS Values Request 1 of 2: 19 items", "SPS Values Request 2 of 2: 6 items"}},
      {setting().Plc, {"SPS Values Request 1 of 2: 20 items", "SPS Values Request 2 of 2: 5 items"}},
  };
  for (const auto& [address, requests] : cases) {
    const Installation installation = install(LibraryKind::Real, "Velkast.Prtg");
    installation.file("P.prf", profileWith(address, values));
    const RunResult result = installation.run({"P.prf", "PlcValues", "Profiler.Prf"});
    EXPECT_EQ(occurrences(result.Out, "<Result>"), 25) << address;
    EXPECT_NE(result.Out.find("<Channel>B10</Channel>\r\n<Value>42</Value>"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("<Text>(SPS) Press 3: PLC-Values</Text>"), std::string::npos);
    std::vector<std::string> made;
    for (const auto& message : traceMessages(installation.read("Profiler.Trc")))
      if (message.starts_with("SPS Values Request")) made.push_back(message);
    EXPECT_EQ(made, requests) << address;
  }
}

// A sensor shows at most 50 channels: the values beyond are not read.
TEST_F(Values, FiftyChannelsAtMost) {
  const Installation installation = install(LibraryKind::Real, "Velkast.Prtg");
  std::vector<std::string> values;
  for (int i = 0; i < 40; ++i) values.push_back("B" + std::to_string(i) + "; DB1.DBB" + std::to_string(i) + "; BYTE");
  installation.file("P.prf", profileWith(setting().Plc, values));
  const RunResult result = installation.run({"P.prf", "PduParams", "Connection", "PlcStatus", "PlcValues"});
  EXPECT_EQ(occurrences(result.Out, "<Result>"), 50);
  EXPECT_NE(result.Out.find("<Channel>B33</Channel>"), std::string::npos);
  EXPECT_EQ(result.Out.find("<Channel>B34</Channel>"), std::string::npos);
  EXPECT_NE(result.Out.find("<Text>PLC Values: 6 values left out: a sensor shows at most 50 channels</Text>"),
            std::string::npos) << result.Out;
  EXPECT_EQ(result.Out.find("PLC-Values"), std::string::npos) << "the group has no summary";
}

// A channel name is one channel as each dialect sees it: a value named like
// a channel of a group the run reads, or like an earlier value as PRTG's XML,
// Orion's key or a plugin's label (whatever its case) shows it, is that
// line's record; what the dialect tells apart stays two channels.
TEST_F(Values, ANameTheDialectShowsTwiceIsThatLinesRecord) {
  const std::vector<std::string> values = {"PLC Status; MW20; INT", "Tank; MW20; INT",  "TANK; MW20; INT",
                                           "Flow a=b; MW20; INT",   "Flow a_b; MW20; INT", "Door [1]; MW20; INT",
                                           "Door (1); MW20; INT"};
  const struct {
    std::string Marker;
    std::vector<std::string> Refused;  // "LINE (NAME): the problem"
  } cases[] = {
      {"Velkast.Prtg", {"6 (PLC Status): NAME PLC Status is a channel of PlcStatus already"}},
      {"Velkast.Orion", {"6 (PLC Status): NAME PLC Status is a channel of PlcStatus already",
                         "12 (Door (1)): NAME Door (1) is line 11's already"}},
      {"Velkast.Nagios", {"6 (PLC Status): NAME PLC Status is a channel of PlcStatus already",
                          "8 (TANK): NAME TANK is line 7's already", "10 (Flow a_b): NAME Flow a_b is line 9's already"}},
  };
  for (const auto& c : cases) {
    const Installation installation = install(LibraryKind::Real, c.Marker);
    installation.file("P.prf", profileWith(setting().Plc, values));
    const RunResult result = installation.run({"P.prf", "PlcStatus", "PlcValues"});
    for (const std::string& refused : c.Refused)
      EXPECT_NE(result.Out.find("Value line " + refused), std::string::npos) << c.Marker << ": " << refused << "\n" << result.Out;
    // (a plugin names each in its status line and in its long output)
    const std::ptrdiff_t times = c.Marker == "Velkast.Nagios" ? 2 : 1;
    EXPECT_EQ(occurrences(result.Out, "Value line "), times * static_cast<std::ptrdiff_t>(c.Refused.size()))
        << c.Marker << result.Out;
  }
  // Without the status group, a value may take its channels' names.
  const Installation installation = install(LibraryKind::Real, "Velkast.Prtg");
  installation.file("P.prf", profileWith(setting().Plc, {"PLC Status; MW20; INT"}));
  EXPECT_NE(installation.run({"P.prf", "PlcValues"}).Out.find("<Channel>PLC Status</Channel>\r\n<Value>1500</Value>"),
            std::string::npos);
}

// A profile of 100 000 value lines is read in a moment, not into the
// run's deadline: the first are read, the rest left out.
TEST_F(Values, AHundredThousandValueLines) {
  const Installation installation = install(LibraryKind::Real, "Velkast.ConText");
  std::vector<std::string> values;
  for (int i = 0; i < 100000; ++i) values.push_back("V" + std::to_string(i) + "; DB1.DBB" + std::to_string(i % 1000) + "; BYTE");
  installation.file("P.prf", profileWith(setting().Plc, values));
  const RunResult result = installation.run({"P.prf", "PlcValues"});
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_EQ(result.Out.find("Error 1010"), std::string::npos) << "not the deadline's record";
  EXPECT_NE(result.Out.find("ConText.V10 42, <V10 (#)>\r\n"), std::string::npos);
  EXPECT_NE(result.Out.find("# Error: PLC Values: 99950 values left out: a sensor shows at most 50 channels\r\n"),
            std::string::npos);
}

// The lookup that the release ships for bits, as the README names it.
TEST_F(Values, OnOffLookupShipsBesideTheStatusLookup) {
  const std::string lookup = contentOf(fs::path(setting().SourceDir) / "packaging/lookups/velkast.onoff.ovl");
  ASSERT_TRUE(wellFormedXml(lookup)) << lookup;
  EXPECT_EQ(xpath(lookup, "string(/ValueLookup/@id)"), "velkast.onoff");
  EXPECT_EQ(xpath(lookup, "string(/ValueLookup/Lookups/SingleInt[@value='0'])"), "Off");
  EXPECT_EQ(xpath(lookup, "string(/ValueLookup/Lookups/SingleInt[@value='1'])"), "On");
}

// What only the stand-in library shows: every kind of item code in one
// answer, and a call that fails as a whole (an answer too short for its items).
TEST_F(Values, ItemCodesOfEveryKindAndAShortAnswer) {
  Installation installation = install(LibraryKind::StandIn, "Velkast.ConText");
  installation.file("P.prf", profileWith("10.1.2.3", {"A; DB10.DBW2; INT", "B; DB10.DBB1; BYTE", "C; M0.7; BOOL",
                                                       "D; DB10.DBD4; DINT", "A again; DB10.DBW2; WORD"}));
  const fs::path log = temp.path / "calls.log";
  RunResult result = installation.runWith(
      {.Arguments = {"P.prf", "PlcValues"},
       .Script = "Cli_ReadMultiVars codes=0,0x00900000,0x00C00000,-4\n"
                 "Cli_ErrorText text=CPU : Address out of range\nCli_ErrorText text=CPU : Item not available\n",
       .Log = log});
  EXPECT_EQ(result.Out,
            "ConText.A 4369, <A (#)>\r\n# Error: Value B: SPS CPU : Address out of range\r\n"
            "# Error: Value C: SPS CPU : Item not available\r\n# Error: Value D: SPS Library Error (-1)\r\n"
            "ConText.A_again 4369, <A again (#)>\r\n\r\n");
  const std::string calls = contentOf(log);
  EXPECT_NE(calls.find("Cli_ReadMultiVars 4 84:10:2:2:2 84:10:2:1:1 83:0:1:7:1 84:10:2:4:4\n"), std::string::npos)
      << "one request of four items, the word read once for two lines: " << calls;
  result = installation.runWith({.Arguments = {"P.prf", "PlcValues"},
                                 .Script = "Cli_ReadMultiVars result=0x00030000\nCli_ErrorText text=ISO : Bad PDU format\n"});
  EXPECT_EQ(occurrences(result.Out, "SPS ISO : Bad PDU format"), 5) << result.Out;
  EXPECT_EQ(result.Out.find("ConText."), std::string::npos);
}

// A peer whose answer gives an item far more data than it asked for and the
// answer holds: the library refuses the answer (its patch), and every value
// of the request says so.
TEST_F(Values, AnswerThatOverrunsItsItemIsABadPdu) {
  const std::string address = setting().address(loopback::kFirstOwnPeer + 12);
  BackgroundProgram peer({setting().FaultPeer, address, "values-overlong", "120", setting().Plc});
  const Installation installation = install(LibraryKind::Real, "Velkast.ConText");
  installation.file("P.prf", profileWith(address, {"A; DB10.DBW2; INT", "B; MW20; INT"}));
  const RunResult result = installation.run({"P.prf", "PlcValues"});
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_EQ(result.Out, "# Error: Value A: SPS ISO : Bad PDU format\r\n# Error: Value B: SPS ISO : Bad PDU format\r\n\r\n");
}

}  // namespace
}  // namespace velkast::testing
