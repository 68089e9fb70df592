// The PlcDiag group: the simulated PLC's lists read end to end, and with the
// stand-in library what a real PLC cannot be made to show: each LED state, a
// list not offered, a refused one, short and oversized answers, an empty
// diagnostic buffer, a program that changed, a clock ahead of or behind the host's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "product.h"
#include "support/documents.h"
#include "support/temp_folder.h"
#include "support/trace_messages.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

// A channel's value in a ConText document, or nothing when it is not there.
std::optional<long long> conTextValue(const std::string& document, const std::string& key) {
  std::smatch found;
  if (!std::regex_search(document, found, std::regex("ConText\\." + key + " (-?[0-9]+), "))) return std::nullopt;
  return std::stoll(found[1]);
}

// The document with a channel's value replaced by "N".
std::string withoutValue(const std::string& document, const std::string& key) {
  return std::regex_replace(document, std::regex("(ConText\\." + key + " )-?[0-9]+"), "$1N");
}

const std::string kCycle =
    "ConText.Cycle_Time 12, <Cycle Time (mSec)>\r\n"
    "ConText.Cycle_Time_Min 3, <Cycle Time Min (mSec)>\r\n"
    "ConText.Cycle_Time_Max 25, <Cycle Time Max (mSec)>\r\n";
const std::string kLeds =
    "ConText.LED_SF 0, <LED SF (#)>\r\n"
    "ConText.LED_BF 0, <LED BF (#)>\r\n"
    "ConText.LED_FRCE 0, <LED FRCE (#)>\r\n"
    "ConText.LED_MAINT 0, <LED MAINT (#)>\r\n";
const std::string kProtection =
    "ConText.Protection_Level 1, <Protection Level (#)>\r\n"
    "ConText.Mode_Switch 2, <Mode Switch (#)>\r\n";
const std::string kConnections = "ConText.Free_Connections 12, <Free Connections (#)>\r\n";
const std::string kBuffer =
    "ConText.Diagnostic_Events 2, <Diagnostic Events (#)>\r\n"
    "ConText.Last_Event_Age 69, <Last Event Age (Sec)>\r\n";
const std::string kSummary =
    "# (SPS) Kiln: PLC-Diagnostics (16#4302 Mode transition from STARTUP to RUN, 18.01.22 13:04:00; program "
    "16#020075F4)\r\n";

struct DiagRun : ::testing::Test {
  TempFolder temp;
  fs::path root = temp.path;
  fs::path log = root / "calls.log";
  Installation installation{root / "install", LibraryKind::StandIn};
  RunResult result;

  void SetUp() override { marker("Velkast.ConText"); }
  void marker(const std::string& name) {
    for (const char* other : {"Velkast.Prtg", "Velkast.Orion", "Velkast.ConText", "Velkast.Nagios"})
      fs::remove(installation.Folder / other);
    installation.file(name, "");
  }
  void profile(const std::string& more = "") {
    installation.file("Kiln.prf", profileText({.Address = "10.1.2.3", .Type = "S7 - 400", .Description = "Kiln"}) + more);
  }
  // A run of the group alone; each function takes its own lines of the
  // script, so the clock's may stand anywhere.
  void run(const std::string& script, const std::string& switches = "PlcDiag") {
    if (!fs::exists(installation.Folder / "Kiln.prf")) profile();
    fs::remove(log);
    std::vector<std::string> arguments = {"Kiln.prf"};
    std::istringstream words(switches);
    for (std::string word; words >> word;) arguments.push_back(word);
    result = installation.runWith({.Arguments = arguments, .Script = script.empty() ? "# defaults\n" : script, .Log = log});
    if (result.Out.empty()) ADD_FAILURE() << "the run wrote nothing: " << result.summary();
  }
};

TEST_F(DiagRun, HealthyCpuReadsEachListOnceInTheChannelsOrder) {
  run("", "PlcDiag Profiler.Prf");
  EXPECT_EQ(withoutValue(result.Out, "Clock_Offset"),
            kCycle + kLeds + kProtection + kConnections + kBuffer +
                "ConText.Clock_Offset N, <Clock Offset (Sec)>\r\n" + kSummary + "\r\n");
  std::vector<std::string> lists;
  for (const std::string& call : linesOf(log))
    if (call.starts_with("Cli_ReadSZL")) lists.push_back(call);
  EXPECT_EQ(lists, (std::vector<std::string>{"Cli_ReadSZL 0222 0001 65536", "Cli_ReadSZL 0074 0000 65536",
                                             "Cli_ReadSZL 0132 0004 65536", "Cli_ReadSZL 0132 0001 65536",
                                             "Cli_ReadSZL 00A0 0000 65536"}));
  const std::vector<std::string> trace = traceMessages(installation.read("Profiler.Trc"));
  const auto at = std::find(trace.begin(), trace.end(), "SPS SZL 16#0074 index 0: OK");
  ASSERT_NE(at, trace.end());
  EXPECT_EQ(*(at + 1), "DMP SZL 16#0074 index 0: 28 bytes");
  EXPECT_EQ(*(at + 2), "DMP 04 00 06 00 00 01 00 00 00 04 01 00 00 05 00 00   ................");
}

TEST_F(DiagRun, ClockAheadAndBehindTheHostsLocalTimeOrUtc) {
  const std::tuple<long, bool> cases[] = {{3600, false}, {-125, false}, {0, false}, {7200, true}, {-30, true}};
  for (const auto& [ahead, utc] : cases) {
    profile(utc ? "SPS-Clock..: UTC\r\n" : "");
    run("Cli_GetPlcDateTime ahead=" + std::to_string(ahead) + (utc ? " utc=1" : "") + "\n");
    const std::optional<long long> offset = conTextValue(result.Out, "Clock_Offset");
    ASSERT_TRUE(offset) << result.Out;
    EXPECT_LE(std::llabs(*offset - ahead), 1) << ahead << (utc ? " UTC" : " local") << ": " << result.Out;
  }
}

TEST_F(DiagRun, EachLedStateAndTheModeSwitchAreJudgedAndNamed) {
  marker("Velkast.Nagios");
  struct Case {
    std::string Leds;       // the LED list's records after its header
    std::string Protection;  // the protection record's words 3 and 4, level and switch
    int Exit;
    std::string First;  // the first line's cause, after "S7 STATE - Kiln: "
    std::string Line;   // a line of the long output
  };
  const Case cases[] = {
      {"00040001" "00010000", "00010002", 0, "OK", "LED SF: off"},
      {"00040001" "00010100", "00010002", 2, "CRITICAL - Kiln: LED SF on", "LED SF: on"},
      {"00040002" "000B0000" "000C0001", "00010002", 1, "WARNING - Kiln: LED BF blinking", "LED BF: blinking"},
      {"00040001" "00060100", "00010002", 1, "WARNING - Kiln: LED FRCE on", "LED FRCE: on"},
      {"00040001" "00150002", "00010002", 1, "WARNING - Kiln: LED MAINT blinking", "LED MAINT: blinking"},
      {"00040001" "00140100", "00010002", 2, "CRITICAL - Kiln: LED BF on", "LED BF: on"},
      {"00040000", "00020003", 1, "WARNING - Kiln: Mode Switch STOP", "Mode Switch: STOP"},
      {"00040000", "00030004", 1, "WARNING - Kiln: Mode Switch MRES", "Protection Level: 3"},
      {"00040000", "00010001", 0, "OK", "Mode Switch: RUN"},
  };
  for (const Case& c : cases) {
    run("Cli_ReadSZL\nCli_ReadSZL list=" + c.Leds + "\nCli_ReadSZL list=00280001" "0004" "0001" "0000" +
               c.Protection + "0000" "0000" "5656" "1001337B" "020075F4" "00000000000000000000000000000000\n");
    EXPECT_EQ(result.ExitCode, c.Exit) << c.Leds << " " << c.Protection << ": " << result.Out;
    EXPECT_TRUE(result.Out.starts_with("S7 " + c.First)) << result.Out;
    EXPECT_NE(result.Out.find("\n" + c.Line + "\n"), std::string::npos) << c.Line << ": " << result.Out;
  }
  // A range of the command line holds the group's channels as any other's.
  result = installation.runWith({.Arguments = {"-c", "Free Connections=20:", "Kiln.prf", "PlcDiag"}, .Script = "#\n"});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_TRUE(result.Out.starts_with("S7 CRITICAL - Kiln: Free Connections 12 outside its critical range 20:"))
      << result.Out;
}

TEST_F(DiagRun, ListsNotOfferedAreLeftOutAndNamed) {
  run("Cli_ReadSZL result=0x00C00000\nCli_ReadSZL\nCli_ReadSZL result=0x00C00000\n"
             "Cli_ReadSZL result=0x00C00000\nCli_ReadSZL result=0x00C00000\n");
  EXPECT_EQ(withoutValue(result.Out, "Clock_Offset"),
            kLeds + "ConText.Clock_Offset N, <Clock Offset (Sec)>\r\n"
                    "# (SPS) Kiln: PLC-Diagnostics (lists not offered: SZL 16#0222 index 1, SZL 16#0132 index 4, "
                    "SZL 16#0132 index 1, SZL 16#00A0 index 0)\r\n\r\n");
}

TEST_F(DiagRun, ARefusedListIsItsErrorRecordAndTheOthersAreStillRead) {
  run("Cli_ReadSZL\nCli_ReadSZL result=0x02300000\nCli_ErrorText text=CPU : Function refused by CPU\n");
  EXPECT_EQ(withoutValue(result.Out, "Clock_Offset"),
            kCycle + "# Error: SZL 16#0074 index 0: SPS CPU : Function refused by CPU\r\n" + kProtection +
                kConnections + kBuffer + "ConText.Clock_Offset N, <Clock Offset (Sec)>\r\n\r\n")
      << "no summary after an error record";
}

TEST_F(DiagRun, MalformedAnswersAreErrorRecordsNeverValues) {
  const std::pair<std::string, std::string> cases[] = {
      {"Cli_ReadSZL list=001C0001" "11030101C858000C\n", "1 record of 28 bytes announced, 8 bytes of records came"},
      {"Cli_ReadSZL list=001C0001" "11030101C858000C00030019220118130400012300100008000000000000\n",
       "2 bytes after its 1 record"},
      {"Cli_ReadSZL size=70000\n", "65504 bytes after its 1 record"},  // more than the room: the whole room counts
      {"Cli_ReadSZL list=00\n", "less than the list's header"},
      {"Cli_ReadSZL list=00040001" "00010000\n", "records of 4 bytes, not 28"},
      {"Cli_ReadSZL list=001C0001" "11030102C858000C0003001922011813040001230010000800000000\n", "OB 2's, not OB 1's"},
  };
  for (const auto& [line, what] : cases) {
    run(line);
    const std::string record = "# Error: SZL 16#0222 index 1: malformed: ";
    EXPECT_TRUE(result.Out.starts_with(record)) << line << result.Out;
    EXPECT_NE(result.Out.substr(0, result.Out.find("\r\n")).find(what), std::string::npos) << line << result.Out;
    EXPECT_EQ(result.Out.find("Cycle_Time"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find(kLeds + kProtection + kConnections + kBuffer), std::string::npos)
        << "the other lists are still read: " << result.Out;
    EXPECT_EQ(result.Out.find("# (SPS)"), std::string::npos) << result.Out;
  }
}

TEST_F(DiagRun, AnEmptyDiagnosticBufferHasNoEventAndNoAge) {
  run("Cli_ReadSZL\nCli_ReadSZL\nCli_ReadSZL\nCli_ReadSZL\nCli_ReadSZL list=00140000\n");
  EXPECT_EQ(withoutValue(result.Out, "Clock_Offset"),
            kCycle + kLeds + kProtection + kConnections + "ConText.Diagnostic_Events 0, <Diagnostic Events (#)>\r\n" +
                "ConText.Clock_Offset N, <Clock Offset (Sec)>\r\n" +
                "# (SPS) Kiln: PLC-Diagnostics (no diagnostic event; program 16#020075F4)\r\n\r\n");
}

TEST_F(DiagRun, AProgramThatChangedIsAnErrorRecordCriticalInThePlugins) {
  profile("SPS-Program: 16#020075f4\r\n");
  run("");
  EXPECT_NE(result.Out.find(kSummary), std::string::npos) << "the same checksum in any letter case: " << result.Out;
  profile("SPS-Program: 16#12345678\r\n");
  run("");
  EXPECT_NE(result.Out.find(kProtection + "# Error: Program changed: checksum 16#020075F4, the profile expects "
                                          "16#12345678\r\n" + kConnections),
            std::string::npos)
      << result.Out;
  EXPECT_EQ(result.Out.find("# (SPS)"), std::string::npos) << result.Out;
  run("Cli_ReadSZL\nCli_ReadSZL\nCli_ReadSZL result=0x00C00000\n");
  EXPECT_NE(result.Out.find("# Error: Program changed: the CPU gives no checksum, the profile expects 16#12345678\r\n"),
            std::string::npos)
      << result.Out;
  marker("Velkast.Nagios");
  run("");
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_TRUE(result.Out.starts_with(
      "S7 CRITICAL - Kiln: Program changed: checksum 16#020075F4, the profile expects 16#12345678 | "))
      << result.Out;
}

// --- with the real library and plcsim -----------------------------------------

TEST(DiagPlcSim, TheSimulatedCpusListsInPrtg) {
  TempFolder temp;
  const Installation installation(temp.path / "install", LibraryKind::Real);
  installation.file("Velkast.Prtg", "");
  installation.file("Plant.prf", profileText({.Address = setting().Plc, .Type = "S7 - 300", .Description = "Press 3"}));
  const RunResult result = installation.run({"Plant.prf", "PlcDiag"});
  ASSERT_TRUE(wellFormedXml(result.Out)) << result.Out;
  const auto value = [&](const std::string& channel) {
    return xpath(result.Out, "string(//Result[Channel='" + channel + "']/Value)");
  };
  const std::pair<std::string, std::string> expected[] = {
      {"Cycle Time", "0"},       {"Cycle Time Min", "0"},   {"Cycle Time Max", "1"},    {"LED SF", "0"},
      {"LED BF", "0"},           {"LED FRCE", "0"},         {"LED MAINT", "0"},         {"Protection Level", "1"},
      {"Mode Switch", "2"},      {"Free Connections", "14"}, {"Diagnostic Events", "10"}};
  for (const auto& [channel, number] : expected) EXPECT_EQ(value(channel), number) << channel;
  EXPECT_EQ(xpath(result.Out, "string(//Result[Channel='LED SF']/ValueLookup)"), "velkast.ledfault");
  EXPECT_EQ(xpath(result.Out, "string(//Result[Channel='LED FRCE']/ValueLookup)"), "velkast.lednotice");
  EXPECT_EQ(xpath(result.Out, "string(//Result[Channel='Mode Switch']/ValueLookup)"), "velkast.modeswitch");
  EXPECT_EQ(xpath(result.Out, "string(//Result[Channel='Last Event Age']/Unit)"), "TimeSeconds");
  // The newest event (04.02.1994 23:52:16) is older than 30 years; plcsim's clock is the host's.
  EXPECT_GT(std::stoll(value("Last Event Age")), 30LL * 365 * 86400);
  EXPECT_LE(std::llabs(std::stoll(value("Clock Offset"))), 1);
  EXPECT_EQ(xpath(result.Out, "string(/Prtg/Text)"),
            "(SPS) Press 3: PLC-Diagnostics (16#4302 Mode transition from STARTUP to RUN, 04.02.94 23:52:16; program "
            "16#020075F4)");
}

// The lookups the release ships for the group: well-formed, with the ids the
// program writes, and PRTG's state for each value.
TEST(DiagPlcSim, PrtgLookupsMatchWhatTheProgramWrites) {
  const std::tuple<std::string, std::vector<std::tuple<int, std::string, std::string>>> lookups[] = {
      {"velkast.ledfault", {{0, "Ok", "Off"}, {1, "Error", "On"}, {2, "Warning", "Blinking"}}},
      {"velkast.lednotice", {{0, "Ok", "Off"}, {1, "Warning", "On"}, {2, "Warning", "Blinking"}}},
      {"velkast.modeswitch", {{1, "Ok", "RUN"}, {2, "Ok", "RUN-P"}, {3, "Warning", "STOP"}, {4, "Warning", "MRES"}}},
  };
  for (const auto& [id, states] : lookups) {
    const std::string lookup = contentOf(fs::path(setting().SourceDir) / ("packaging/lookups/" + id + ".ovl"));
    ASSERT_TRUE(wellFormedXml(lookup)) << id;
    EXPECT_EQ(xpath(lookup, "string(/ValueLookup/@id)"), id);
    for (const auto& [number, state, text] : states) {
      const std::string entry = "/ValueLookup/Lookups/SingleInt[@value='" + std::to_string(number) + "']";
      EXPECT_EQ(xpath(lookup, "string(" + entry + "/@state)"), state) << id << " " << number;
      EXPECT_EQ(xpath(lookup, "string(" + entry + ")"), text) << id << " " << number;
    }
    EXPECT_EQ(xpath(lookup, "count(/ValueLookup/Lookups/SingleInt)"), std::to_string(states.size())) << id;
  }
}

}  // namespace
}  // namespace velkast::testing
