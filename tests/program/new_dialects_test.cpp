// The line dialects of InfluxDB (Velkast.Influx) and Checkmk's local check
// (Velkast.Checkmk) against a PLC in RUN, one in STOP, one switched off, a
// refused value, a fault and the deadline; and the plugin dialects' command
// line (-H, -t, --channel, an absolute profile, no arguments, value names).
#include <gtest/gtest.h>

#include <filesystem>

#include "product.h"
#include "support/checkmk_local.h"
#include "support/documents.h"
#include "support/loopback.h"
#include "support/temp_folder.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

struct NewDialects : ::testing::Test {
  TempFolder temp;
  std::unique_ptr<Installation> installation;

  Installation& install(const std::string& marker, LibraryKind library = LibraryKind::Real) {
    fs::remove_all(temp.path / "install");
    installation = std::make_unique<Installation>(temp.path / "install", library);
    installation->file(marker, "");
    return *installation;
  }
  RunResult run(const std::vector<std::string>& arguments, const std::string& script = {}) {
    return installation->runWith({.Arguments = arguments, .Script = script});
  }
};

// One run's case, and what each dialect's line must hold.
struct DialectCase {
  std::string label, address;
  std::vector<std::string> values, arguments;
  std::string script;         // for the stand-in library; empty: the real one
  std::vector<std::string> influx;  // parts of the Influx line
  std::string state, detail;  // the local check's state and the start of its detail
};

TEST_F(NewDialects, EachDialectInEveryEnd) {
  const std::string stopped = setting().address(loopback::kFirstOwnPeer + 9);
  BackgroundProgram stoppedPlc({setting().PlcSim, stopped, "120", "stop"});
  const DialectCase cases[] = {
      {"RUN", setting().Plc, {}, {"P.prf", "PduParams", "PlcStatus"}, "",
       {"velkast,plc=Press\\ 3 Max\\ PDU\\ Length=2048i,", ",PLC\\ Status=8i,", ",velkast_errors=0i,velkast_error_text=\"\""},
       "0", "Press 3: RUN, connected in "},
      {"STOP", stopped, {}, {"P.prf", "PlcStatus"}, "", {" PLC\\ Status=4i,", "velkast_errors=0i"}, "2",
       "Press 3: CPU in STOP"},
      {"switched off", setting().address(loopback::kNoPlc), {}, {"P.prf", "PlcStatus"}, "",
       {"velkast,plc=Press\\ 3 velkast_errors=1i,velkast_error_text=\"Unit Connection: SPS "}, "2",
       "Press 3 (" + setting().address(loopback::kNoPlc) + " rack 0 slot 2): Unit Connection: SPS "},
      {"refused value", setting().Plc, {"Tank level; DB10.DBD4; REAL", "Far; DB10.DBW200; WORD"}, {"P.prf", "PlcValues"},
       "", {" Tank\\ level=21.5,velkast_errors=1i,velkast_error_text=\"Value Far: SPS CPU : Address out of range\""},
       "2", "Press 3: Value Far: SPS CPU : Address out of range"},
      {"fault", "10.1.2.3", {}, {"P.prf", "PduParams"}, "Cli_GetCpInfo fault=1\n",
       {"velkast_errors=1i,velkast_error_text=\"SPS Library fault in Cli_GetCpInfo\""}, "3",
       "Press 3: SPS Library fault in Cli_GetCpInfo"},
      {"deadline", "10.1.2.3", {}, {"-t", "3", "P.prf", "PduParams", "Connection"}, "Cli_GetParam delay=45000\n",
       {"velkast_errors=1i,velkast_error_text=\"Error 1010: Run time exceeded 3 s...\""}, "3",
       "Press 3: Error 1010: Run time exceeded 3 s..."},
  };
  for (const DialectCase& c : cases) {
    const LibraryKind library = c.script.empty() ? LibraryKind::Real : LibraryKind::StandIn;
    install("Velkast.Influx", library).file("P.prf", profileWithValues(c.address, c.values));
    const RunResult influx = run(c.arguments, c.script);
    EXPECT_EQ(influx.ExitCode, 0) << c.label << ": " << influx.summary();
    EXPECT_TRUE(influx.Out.starts_with("velkast,plc=Press\\ 3 ")) << c.label << ": " << influx.Out;
    EXPECT_TRUE(influx.Out.ends_with("\"\n")) << c.label << ": " << influx.Out;
    EXPECT_EQ(std::count(influx.Out.begin(), influx.Out.end(), '\n'), 1) << c.label << ": one line";
    for (const std::string& part : c.influx) EXPECT_NE(influx.Out.find(part), std::string::npos) << c.label << ": " << part << " in " << influx.Out;
    EXPECT_LT(influx.Seconds, 10) << c.label << ": no final wait";

    install("Velkast.Checkmk", library).file("P.prf", profileWithValues(c.address, c.values));
    const RunResult checkmk = run(c.arguments, c.script);
    EXPECT_EQ(checkmk.ExitCode, 0) << c.label << ": " << checkmk.summary();
    ASSERT_TRUE(checkmk.Out.ends_with("\n")) << c.label << ": " << checkmk.Out;
    EXPECT_EQ(std::count(checkmk.Out.begin(), checkmk.Out.end(), '\n'), 1) << c.label << ": one line";
    std::string error;
    const auto check = parseLocalCheck(checkmk.Out.substr(0, checkmk.Out.size() - 1), error);
    ASSERT_TRUE(check) << c.label << ": " << error;
    EXPECT_EQ(check->State, c.state) << c.label << ": " << checkmk.Out;
    EXPECT_EQ(check->Service, "S7 Press 3") << c.label;
    EXPECT_TRUE(check->Detail.starts_with(c.detail)) << c.label << ": " << check->Detail;
    if (c.label == "deadline") {
      EXPECT_GE(checkmk.Seconds, 2.5) << "the deadline -t gives";
    }
  }
}

// A plugin's run, its first line and its long output's lines.
struct Lines {
  RunResult Result;
  std::vector<std::string> All;
  explicit Lines(RunResult result) : Result(std::move(result)) {
    for (std::size_t start = 0, end; start < Result.Out.size(); start = end + 1) {
      end = Result.Out.find('\n', start);
      if (end == std::string::npos) end = Result.Out.size();
      All.push_back(Result.Out.substr(start, end - start));
    }
    if (All.empty()) All.emplace_back();
  }
};

TEST_F(NewDialects, ThePluginCommandLine) {
  install("Velkast.Nagios");
  // -H: one profile for every PLC of a kind, with or without an address of its own.
  installation->file("Kind.prf", "SPS-Rack...: 0\r\nSPS-Slot...: 2\r\nDescription: Press kind\r\n");
  installation->file("Wrong.prf", profileWithValues(setting().address(loopback::kNoPlc)));
  for (const std::string profile : {"Kind.prf", "Wrong.prf"}) {
    const Lines hosted(run({"-H", setting().Plc, profile, "PlcStatus"}));
    EXPECT_EQ(hosted.Result.ExitCode, 0) << profile << ": " << hosted.Result.summary();
    EXPECT_TRUE(hosted.All[0].starts_with("S7 OK - Press")) << hosted.All[0];
  }
  // --channel: only the channels named are read, reported and judged.
  installation->file("P.prf", profileWithValues(setting().Plc, {"Tank level; DB10.DBD4; REAL; Percent; ; ; ; 5",
                                                          "Pump running; DB10.DBX0.1; BOOL; lookup:velkast.onoff",
                                                          "Far; DB10.DBW200; WORD"}));
  const Lines chosen(run({"P.prf", "PduParams", "PlcStatus", "PlcValues", "--channel", "pump running", "--channel",
                          "Negotiated PDU Length"}));
  EXPECT_EQ(chosen.Result.ExitCode, 0) << chosen.Result.summary();
  EXPECT_EQ(chosen.All, (std::vector<std::string>{
                            "S7 OK - Press 3: PDU 480, 1 value | 'Negotiated PDU Length'=480B 'Pump running'=1",
                            "Negotiated PDU Length: 480 Bytes", "Pump running: On"}));
  const Lines unknownName(run({"P.prf", "PlcStatus", "--channel", "Tank level"}));
  EXPECT_EQ(unknownName.Result.ExitCode, 3);
  EXPECT_EQ(unknownName.All[0], "S7 UNKNOWN - Error: --channel Tank level names no channel of this run");
  // An absolute profile path; a bare name stays in the installation.
  const fs::path elsewhere = fs::path(temp.folder("profiles")) / "Far away.prf";
  std::ofstream(elsewhere, std::ios::binary) << profileWithValues(setting().Plc, {}, "From elsewhere");
  const std::string absolute = setting().Separator == '/' ? elsewhere.string() : "Z:" + elsewhere.string();
  const Lines outright(run({absolute, "PlcStatus"}));
  EXPECT_TRUE(outright.All[0].starts_with("S7 OK - From elsewhere: RUN")) << outright.Result.summary();
  // No arguments at all: the usage, and UNKNOWN.
  const Lines none(run({}));
  EXPECT_EQ(none.Result.ExitCode, 3);
  EXPECT_EQ(none.All[0], "S7 UNKNOWN - no profile given");
  ASSERT_GE(none.All.size(), 2u);
  EXPECT_TRUE(none.All[1].starts_with("Usage: velkast ")) << none.All[1];
  EXPECT_NE(none.All[1].find("[-H ADDRESS] [-t SECONDS] [--channel NAME]..."), std::string::npos);
  // A deadline out of bounds is a mistake of the arguments.
  EXPECT_EQ(Lines(run({"P.prf", "PlcStatus", "-t", "0"})).All[0], "S7 UNKNOWN - -t needs 1 to 300 seconds");
}

TEST_F(NewDialects, TheDeadlineThatMinusTGives) {
  install("Velkast.Nagios", LibraryKind::StandIn).file("K.prf", profileWithValues("10.1.2.3", {}, "Kiln"));
  const RunResult late = run({"-t", "2", "K.prf", "PduParams", "Connection"}, "Cli_GetParam delay=45000\n");
  EXPECT_EQ(late.ExitCode, 3) << late.summary();
  EXPECT_EQ(late.Out, "S7 UNKNOWN - Kiln: Error 1010: Run time exceeded 2 s..."
                     " | 'Max PDU Length'=2048B 'Max Connections'=1024 'Max MPI Rate'=12000 'Max Bus Rate'=187\n"
                     "Max PDU Length: 2048 Bytes\nMax Connections: 1024\nMax MPI Rate: 12000 K-Bps\nMax Bus Rate: 187 K-Bps\n");
  EXPECT_GE(late.Seconds, 1.5);
  EXPECT_LT(late.Seconds, 20);
}

}  // namespace
}  // namespace velkast::testing
