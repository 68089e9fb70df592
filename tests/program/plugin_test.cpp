// The Monitoring Plugins' dialect (Nagios, Icinga, Checkmk, NSClient++): its
// states and exit codes, its first line and performance data (read by the
// guidelines' grammar, tests/support/perfdata.h), its long output, its
// installation in the program's own folder or named by --home, --help and
// --version, a fault and the deadline, and its 8 KB.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "product.h"
#include "support/documents.h"
#include "support/loopback.h"
#include "support/perfdata.h"
#include "support/temp_folder.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

// A plugin's output cut into its first line (before " | "), its performance
// data, and its long output's lines.
struct PluginRun {
  RunResult Result;
  std::string Status;
  std::string PerfData;
  std::vector<std::string> Lines;

  explicit PluginRun(RunResult result) : Result(std::move(result)) {
    const std::string& out = Result.Out;
    const std::size_t firstEnd = out.find('\n');
    const std::string first = out.substr(0, firstEnd);
    const std::size_t bar = first.find(" | ");
    Status = first.substr(0, bar);
    if (bar != std::string::npos) PerfData = first.substr(bar + 3);
    for (std::size_t start = firstEnd + 1, end; firstEnd != std::string::npos && start < out.size(); start = end + 1) {
      end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      Lines.push_back(out.substr(start, end - start));
    }
  }
  std::vector<PerfDatum> perfData() const {
    std::string error;
    const auto data = parsePerfData(PerfData, error);
    EXPECT_TRUE(data) << error;
    return data.value_or(std::vector<PerfDatum>{});
  }
};

struct Plugin : ::testing::Test {
  TempFolder temp;
  std::unique_ptr<Installation> installation;

  Installation& install(LibraryKind library = LibraryKind::Real, bool marker = true) {
    fs::remove_all(temp.path / "install");
    installation = std::make_unique<Installation>(temp.path / "install", library);
    if (marker) installation->file("Velkast.Nagios", "");
    return *installation;
  }
  PluginRun run(const std::vector<std::string>& arguments, const std::string& script = {}) {
    return PluginRun(installation->runWith({.Arguments = arguments, .Script = script}));
  }
};

TEST_F(Plugin, EachStateWithItsExitCode) {
  const std::string stopped = setting().address(loopback::kFirstOwnPeer + 5);
  BackgroundProgram stoppedPlc({setting().PlcSim, stopped, "120", "stop"});
  const struct {
    std::string label, address;
    std::vector<std::string> values;
    std::vector<std::string> arguments;
    int exitCode;
    std::string status;
  } cases[] = {
      {"RUN", setting().Plc, {}, {"P.prf", "PduParams", "PlcStatus"}, 0, "S7 OK - Press 3: RUN, connected in "},
      {"STOP", stopped, {}, {"P.prf", "PlcStatus"}, 2, "S7 CRITICAL - Press 3: CPU in STOP"},
      {"no PLC", setting().address(loopback::kNoPlc), {}, {"P.prf", "PlcStatus"}, 2,
       "S7 CRITICAL - Press 3 (" + setting().address(loopback::kNoPlc) + " rack 0 slot 2): Unit Connection: SPS "},
      {"no address", "300.0.0.1", {}, {"P.prf", "PlcStatus"}, 3,
       "S7 UNKNOWN - Press 3 (300.0.0.1 rack 0 slot 2): Unit Connection: SPS TCP : Invalid address"},
      {"warning limit", setting().Plc, {"Tank level; DB10.DBD4; REAL; Percent; ; ; 20; 95"}, {"P.prf", "PlcValues"}, 1,
       "S7 WARNING - Press 3: Tank level 21.5 outside its warning range ~:20"},
      {"error limit", setting().Plc, {"Tank level; DB10.DBD4; REAL; Percent; 22; 25"}, {"P.prf", "PlcValues"}, 2,
       "S7 CRITICAL - Press 3: Tank level 21.5 outside its critical range 22:"},
      {"refused value", setting().Plc, {"Far; DB10.DBW200; WORD"}, {"P.prf", "PlcValues"}, 2,
       "S7 CRITICAL - Press 3: Value Far: SPS CPU : Address out of range"},
      {"bad value line", setting().Plc, {"Tank level; DB10.DBD4; REAL", "Odd; MW20; FLOAT"}, {"P.prf", "PlcValues"}, 3,
       "S7 UNKNOWN - Press 3: Value line 6 (Odd): TYPE FLOAT is no known type"},
      {"command-line range", setting().Plc, {}, {"P.prf", "PlcStatus", "-w", "Negotiated PDU Length=500:"}, 1,
       "S7 WARNING - Press 3: Negotiated PDU Length 480 outside its warning range 500:"},
      {"range of no channel", setting().Plc, {}, {"P.prf", "PlcStatus", "--critical=Conect Time=500"}, 3,
       "S7 UNKNOWN - Press 3: no channel Conect Time to hold to its range"},
      {"missing profile", setting().Plc, {}, {"Missing.prf", "PlcStatus"}, 3, "S7 UNKNOWN - Error 1006: Profile "},
      {"no group", setting().Plc, {}, {"P.prf"}, 3,
       "S7 UNKNOWN - Press 3: Error: no measurement asked for: PduParams, Connection, PlcStatus, PlcDiag, PlcValues"},
      {"unknown option", setting().Plc, {}, {"P.prf", "--verbose"}, 3, "S7 UNKNOWN - unknown option --verbose"},
      {"misspelt switch", setting().Plc, {}, {"P.prf", "PlcStatus", "PlcValue"}, 3,
       "S7 UNKNOWN - unknown switch PlcValue (switches: PduParams, Connection, PlcStatus, PlcDiag, PlcValues, Profiler.Prf)"},
      {"a switch within a word", setting().Plc, {}, {"P.prf", "PlcStatus+PduParams"}, 3,
       "S7 UNKNOWN - unknown switch PlcStatus+PduParams"},
      {"a sixth word counts", setting().Plc, {"Tank level; DB10.DBD4; REAL; Percent; ; ; 20; 95"},
       {"P.prf", "PduParams", "Connection", "PduParams", "Connection", "PlcValues"}, 1,
       "S7 WARNING - Press 3: Tank level 21.5 outside its warning range ~:20"},
  };
  for (const auto& c : cases) {
    install().file("P.prf", profileWithValues(c.address, c.values));
    const PluginRun plugin = run(c.arguments);
    EXPECT_EQ(plugin.Result.ExitCode, c.exitCode) << c.label << ": " << plugin.Result.summary();
    EXPECT_TRUE(plugin.Status.starts_with(c.status)) << c.label << ": " << plugin.Status;
    EXPECT_LT(plugin.Result.Seconds, 10) << c.label << ": no final wait";
    plugin.perfData();
  }
  install().file("P.prf", profileWithValues(setting().Plc));
  for (const char* wrong : {"--verbose", "PlcValue"}) {
    const PluginRun usage = run({"P.prf", wrong});
    ASSERT_FALSE(usage.Lines.empty()) << wrong;
    EXPECT_TRUE(usage.Lines[0].starts_with("Usage: velkast ")) << wrong << ": " << usage.Lines[0];
  }
  // A profile named like a switch switches nothing on.
  install().file("PlcStatus.prf", profileWithValues(setting().Plc));
  EXPECT_TRUE(run({"PlcStatus.prf"}).Status.starts_with("S7 UNKNOWN - Press 3: Error: no measurement asked for"));
}

TEST_F(Plugin, PerformanceDataByTheGuidelinesGrammar) {
  install().file("P.prf", profileWithValues(setting().Plc, {"Tank level; DB10.DBD4; REAL; Percent; 10; 15; 90; 95",
                                                      "Bob's = speed; MW20; INT; rpm", "Tenth; DB10.DBD16; REAL; s",
                                                      "Pump running; DB10.DBX0.1; BOOL", "Delay; DB10.DBD24; TIME"}));
  const PluginRun plugin = run({"P.prf", "PduParams", "Connection", "PlcStatus", "PlcValues"});
  EXPECT_EQ(plugin.Result.ExitCode, 0) << plugin.Status;
  const std::vector<PerfDatum> data = plugin.perfData();
  ASSERT_EQ(data.size(), 4u + 9 + 3 + 5) << plugin.PerfData;
  const auto find = [&](const std::string& label) {
    for (const auto& datum : data)
      if (datum.Label == label) return datum;
    ADD_FAILURE() << "no " << label << " in " << plugin.PerfData;
    return PerfDatum{};
  };
  const std::tuple<std::string, std::string, std::string> units[] = {
      {"Max PDU Length", "2048", "B"},  {"Max MPI Rate", "12000", ""},      {"Client Ping TimeOut", "750", "ms"},
      {"Max Connections", "1024", ""},  {"Tank level", "21.5", "%"},        {"Bob's _ speed", "1500", ""},
      {"Tenth", "0.1", "s"},            {"Pump running", "1", ""},          {"Delay", "-2500", "ms"},
      {"PLC Status", "8", ""},
  };
  for (const auto& [label, value, unit] : units) {
    const PerfDatum datum = find(label);
    EXPECT_EQ(datum.Value, value) << label;
    EXPECT_EQ(datum.Unit, unit) << label << ": units the guidelines know, none made up (K-Bps, rpm)";
  }
  EXPECT_EQ(find("Tank level").Warning, "15:90");
  EXPECT_EQ(find("Tank level").Critical, "10:95");
}

TEST_F(Plugin, LongOutputAndCleanLines) {
  install().file("P.prf", profileWithValues(setting().Plc, {"Level | top; DB10.DBD4; REAL; Percent", "Far; DB10.DBW200; WORD"},
                                      "Halle S\xFC" "d"));
  const PluginRun plugin = run({"P.prf", "PlcStatus", "PlcValues"});
  const std::string& out = plugin.Result.Out;
  EXPECT_EQ(out.find('\r'), std::string::npos) << "LF line ends";
  EXPECT_TRUE(out.ends_with("\n"));
  EXPECT_EQ(std::count(out.begin(), out.end(), '|'), 1) << "only the first line's bar: " << out;
  for (const char c : out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "no control bytes";
  EXPECT_TRUE(plugin.Status.starts_with("S7 CRITICAL - Halle S\xC3\xBC" "d: Value Far: SPS CPU : Address out of range"))
      << "UTF-8, from the profile's ANSI: " << plugin.Status;
  const std::vector<std::string> expected = {"PLC Status: RUN", "Connect Time: (ms)", "Negotiated PDU Length: 480 Bytes",
                                             "Level / top: 21.5 Percent", "Value Far: SPS CPU : Address out of range"};
  std::vector<std::string> lines = plugin.Lines;
  ASSERT_EQ(lines.size(), expected.size()) << out;
  EXPECT_TRUE(lines[1].starts_with("Connect Time: ") && lines[1].ends_with(" mSec")) << lines[1];
  lines[1] = "Connect Time: (ms)";
  EXPECT_EQ(lines, expected);
}

// A channel named on the command line in UTF-8 is the channel a profile in
// the PC's code page (Windows-1252) names with the same characters.
TEST_F(Plugin, RangeNamesAChannelWhateverTheProfilesEncoding) {
  for (const std::string& name : {std::string("F\xFCllstand"), std::string("F\xC3\xBCllstand")}) {
    install().file("P.prf", profileWithValues(setting().Plc, {name + "; DB10.DBD4; REAL; Percent"}));
    const PluginRun plugin = run({"P.prf", "PlcValues", "-c", "F\xC3\xBCllstand=90:"});
    EXPECT_EQ(plugin.Result.ExitCode, 2) << plugin.Status;
    EXPECT_TRUE(plugin.Status.starts_with("S7 CRITICAL - Press 3: F\xC3\xBCllstand 21.5 outside its critical range 90:"))
        << plugin.Status;
  }
}

TEST_F(Plugin, TheProgramsOwnFolderOrTheOneHomeNames) {
  // Nagios starts its plugins in a folder of its own.
  const std::string elsewhere = temp.folder("nagios-working-folder");
  install().file("P.prf", profileWithValues(setting().Plc));
  RunResult result = installation->runWith({.Arguments = {"P.prf", "PlcStatus"}, .Directory = elsewhere});
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_TRUE(result.Out.starts_with("S7 OK - Press 3: RUN")) << result.Out;
  // A folder of profiles named outright, beside a program folder without a marker.
  install(LibraryKind::Real, false);
  const std::string home = temp.folder("profiles");
  std::ofstream(fs::path(home) / "P.prf", std::ios::binary) << profileWithValues(setting().Plc, {}, "From home");
  const std::string homeArgument = setting().Separator == '/' ? home : "Z:" + home;
  result = installation->runWith({.Arguments = {"--home", homeArgument, "P.prf", "PlcStatus"}, .Directory = elsewhere});
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_TRUE(result.Out.starts_with("S7 OK - From home: RUN")) << result.Out;
  // Without a marker nor --home, the lookup is the one of the other monitors (PRTG's path file).
  result = installation->runWith({.Arguments = {"P.prf", "PlcStatus"}, .Directory = elsewhere});
  EXPECT_TRUE(result.Out.starts_with("<Prtg>")) << result.Out;
}

// A monitor's user that may not write the installation folder traces to a file of its own choosing.
TEST_F(Plugin, TraceToAFileTheCommandLineNames) {
  install().file("P.prf", profileWithValues(setting().Plc));
  const std::string folder = temp.folder("nagios-traces");
  const fs::path file = fs::path(folder) / "press3.trc";
  const std::string argument = setting().Separator == '/' ? file.string() : "Z:" + file.string();
  PluginRun traced = run({"--trace", argument, "P.prf", "PlcStatus"});
  EXPECT_EQ(traced.Result.ExitCode, 0) << traced.Result.summary();
  const std::string trace = contentOf(file);
  EXPECT_NE(trace.find("SPS Starting Connection..."), std::string::npos) << trace;
  EXPECT_NE(trace.find("SPS PLC Status: OK"), std::string::npos) << trace;
  EXPECT_FALSE(fs::exists(installation->Folder / "Profiler.Trc")) << "the trace went where it was asked to go";
  // A place it cannot be created: the run says so, as for the installation's trace.
  const std::string missing = (fs::path(folder) / "no-such-folder" / "t.trc").string();
  traced = run({"--trace", setting().Separator == '/' ? missing : "Z:" + missing, "P.prf", "PlcStatus"});
  EXPECT_EQ(traced.Result.ExitCode, 3);
  EXPECT_EQ(traced.Status, "S7 UNKNOWN - Press 3: * Trace-File failed...");
  EXPECT_TRUE(run({"P.prf", "PlcStatus", "--trace"}).Status.starts_with("S7 UNKNOWN - --trace needs a file"));
}

TEST_F(Plugin, HelpAndVersionAlone) {
  install();
  const PluginRun help = run({"--help"});
  EXPECT_EQ(help.Result.ExitCode, 0);
  EXPECT_NE(help.Result.Out.find("Usage: velkast [--home DIR]"), std::string::npos) << help.Result.Out;
  EXPECT_NE(help.Result.Out.find("Exit codes: 0 OK"), std::string::npos);
  const PluginRun version = run({"--version"});
  EXPECT_EQ(version.Result.ExitCode, 0);
  EXPECT_EQ(version.Result.Out, "Velkast 3.2\n");
  // Beside other arguments they are no such option.
  EXPECT_EQ(run({"P.prf", "--help"}).Result.ExitCode, 3);
}

TEST_F(Plugin, FaultAndDeadlineAreUnknown) {
  install(LibraryKind::StandIn).file("K.prf", profileWithValues("10.1.2.3", {}, "Kiln"));
  const PluginRun fault = run({"K.prf", "PduParams"}, "Cli_GetCpInfo fault=1\n");
  EXPECT_EQ(fault.Result.ExitCode, 3) << fault.Result.summary();
  EXPECT_EQ(fault.Status, "S7 UNKNOWN - Kiln: SPS Library fault in Cli_GetCpInfo");
  const PluginRun abort = run({"K.prf", "PduParams"}, "Cli_GetCpInfo abort=1\n");
  EXPECT_EQ(abort.Result.ExitCode, 3) << abort.Result.summary();
  EXPECT_EQ(abort.Result.Out, "S7 UNKNOWN - Kiln: SPS Library fault in Cli_GetCpInfo\n");
  const PluginRun late = run({"K.prf", "PduParams", "Connection"}, "Cli_GetParam delay=45000\n");
  EXPECT_EQ(late.Result.ExitCode, 3) << late.Result.summary();
  // What was read before the deadline (the CP's limits) is in the output.
  EXPECT_EQ(late.Result.Out, "S7 UNKNOWN - Kiln: Error 1010: Run time exceeded 30 s..."
                             " | 'Max PDU Length'=2048B 'Max Connections'=1024 'Max MPI Rate'=12000 'Max Bus Rate'=187\n"
                             "Max PDU Length: 2048 Bytes\nMax Connections: 1024\nMax MPI Rate: 12000 K-Bps\nMax Bus Rate: 187 K-Bps\n");
  EXPECT_GE(late.Result.Seconds, 29.5);
  EXPECT_LT(late.Result.Seconds, 40);
}

// The monitor that ends the run, and an output that reaches no reader: both
// are UNKNOWN, as the plugins' table has it (1 would be WARNING).
TEST_F(Plugin, EndedFromOutsideOrUndeliveredIsUnknown) {
  install(LibraryKind::StandIn).file("K.prf", profileWithValues("10.1.2.3", {}, "Kiln"));
  if (setting().Separator == '/') {
    const fs::path log = temp.path / "calls.log";
    const auto running = installation->start({.Arguments = {"K.prf", "PduParams"},
                                              .Script = "Cli_GetCpInfo delay=45000\n", .Log = log});
    for (int i = 0; i < 1000 && contentOf(log).find("Cli_GetCpInfo") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    running->signal(SIGTERM);
    const RunResult ended = running->finish();
    EXPECT_EQ(ended.ExitCode, 3) << ended.summary();
    EXPECT_EQ(ended.Out, "S7 UNKNOWN - Kiln: Error: the run was ended from outside (SIGTERM)\n");
    const RunResult closed = installation->runWith({.Arguments = {"K.prf", "PduParams"}, .OutputClosed = true});
    EXPECT_EQ(closed.ExitCode, 3) << closed.summary();
  }
}

// Nagios 4 cuts a plugin's output at 8 KB: the long output gives way, the
// first line and its performance data stay whole.
TEST_F(Plugin, OutputStaysUnderEightKilobytes) {
  std::vector<std::string> values;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "Value number " + std::to_string(i) + " of a long list of the plant's own values here";
    values.push_back(name + "; DB1.DBB" + std::to_string(i) + "; BYTE");
  }
  for (int i = 0; i < 80; ++i) values.push_back("; DB1.DBQ" + std::to_string(i) + "; BYTE; a line that cannot be read");
  install().file("P.prf", profileWithValues(setting().Plc, values));
  const PluginRun plugin = run({"P.prf", "PduParams", "Connection", "PlcValues"});
  EXPECT_LT(plugin.Result.Out.size(), 8192u);
  EXPECT_EQ(plugin.perfData().size(), 50u) << "every channel's performance data";
  ASSERT_FALSE(plugin.Lines.empty());
  EXPECT_TRUE(plugin.Lines.back().starts_with("(") && plugin.Lines.back().ends_with(" more lines left out)"))
      << plugin.Lines.back();
}

// The whole output within its bytes, the first line with its performance
// data included: many long names full of quotes (doubled in a label) and of
// characters that take three bytes leave the later performance data out, the
// first whole, and the long output says how many; the status line still
// names the first cause. A cause or an error longer than the first line
// allows is cut, never dropped.
TEST_F(Plugin, WholeOutputWithinItsBytesTheStatusLineIncluded) {
  std::vector<std::string> values;
  for (int i = 0; i < 100; ++i) {
    const std::string name = std::string(30, '\'') + [] {
      std::string euros;
      for (int k = 0; k < 30; ++k) euros += "\xE2\x82\xAC";  // U+20AC in UTF-8, three bytes
      return euros;
    }() + " " + std::to_string(i);
    values.push_back(name + "; DB10.DBB1; BYTE; ; ; ; ; 100");
  }
  install().file("P.prf", profileWithValues(setting().Plc, values));
  const PluginRun plugin = run({"P.prf", "PlcValues"});
  EXPECT_EQ(plugin.Result.ExitCode, 2) << plugin.Result.summary();
  EXPECT_LE(plugin.Result.Out.size(), 8000u);
  const std::vector<PerfDatum> data = plugin.perfData();
  EXPECT_GT(data.size(), 0u);
  EXPECT_LT(data.size(), 50u) << "not every channel's performance data has room";
  for (std::size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i].Value, "200") << "each whole: " << data[i].Label;
  ASSERT_FALSE(plugin.Lines.empty());
  EXPECT_EQ(plugin.Lines.front(),
            "(" + std::to_string(50 - data.size()) + " of 50 channels' performance data left out)");
  EXPECT_TRUE(plugin.Status.starts_with("S7 CRITICAL - Press 3: " + std::string(30, '\'') + "\xE2\x82\xAC")) << plugin.Status;
  EXPECT_NE(plugin.Status.find(" 0 200 outside its critical range ~:100"), std::string::npos) << plugin.Status;
  // The same run ended by a fault in the library after its values were read:
  // the output with them, within its bytes the call's name included.
  install(LibraryKind::StandIn).file("P.prf", profileWithValues("10.1.2.3", values));
  const PluginRun fault = run({"P.prf", "PlcValues"}, "Cli_Disconnect abort=1\n");
  EXPECT_EQ(fault.Result.ExitCode, 3) << fault.Result.summary();
  EXPECT_LE(fault.Result.Out.size(), 8000u);
  EXPECT_EQ(fault.Status, "S7 UNKNOWN - Press 3: SPS Library fault in Cli_Disconnect");
  EXPECT_GT(fault.perfData().size(), 0u);

  // An error text of 700 bytes, the run's only cause; a profile argument of 20 000 characters.
  install(LibraryKind::StandIn).file("K.prf", profileWithValues("10.1.2.3", {}, "Kiln"));
  const PluginRun refused = run({"K.prf", "PduParams"}, "Cli_GetCpInfo result=0x00300000\nCli_ErrorText text=" +
                                                           std::string(700, 'x') + "\n");
  EXPECT_EQ(refused.Result.ExitCode, 2) << refused.Result.summary();
  EXPECT_TRUE(refused.Status.starts_with("S7 CRITICAL - Kiln: CP Info: SPS xxxx")) << refused.Status;
  EXPECT_TRUE(refused.Status.ends_with("x...")) << refused.Status;
  EXPECT_LE(refused.Status.size(), 650u);
  const PluginRun missing = run({std::string(20000, 'm') + ".prf", "PduParams"});
  EXPECT_EQ(missing.Result.ExitCode, 3) << missing.Result.summary();
  EXPECT_TRUE(missing.Status.starts_with("S7 UNKNOWN - Error 1006: Profile ")) << missing.Status.substr(0, 100);
  EXPECT_LE(missing.Result.Out.size(), 8000u);
}

}  // namespace
}  // namespace velkast::testing
