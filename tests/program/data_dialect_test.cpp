// The data dialects, Zabbix's JSON and Prometheus' exposition format, each
// run read by its own reader (python3's json, Prometheus' promtool): a PLC in
// RUN, in STOP, one switched off, a refused value, a fault and the deadline
// each end in one complete document that names what happened, exit code 0,
// no final wait, nothing on standard error for Zabbix; and Prometheus'
// --textfile. (No measurement of a real run gives a text value yet: the
// writers' own tests hold one.)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "product.h"
#include "support/documents.h"
#include "support/loopback.h"
#include "support/temp_folder.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

std::string profileWith(const std::string& address, const std::vector<std::string>& values = {}) {
  std::string text = profileText({.Address = address, .Description = "Press 3"});
  for (const auto& value : values) text += "SPS-Value..: " + value + "\r\n";
  return text;
}

// What `command` prints, standard error too, for `document` on its standard
// input; `ok` whether it ended with 0.
std::string readerSays(const std::string& command, const std::string& document, bool& ok) {
  const TempFolder temp;
  const fs::path input = temp.path / "document";
  std::ofstream(input, std::ios::binary) << document;
  std::string said;
  ok = false;
  if (FILE* pipe = popen((command + " < '" + input.string() + "' 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, n);
    ok = pclose(pipe) == 0;
  }
  return said;
}

// What the Python expression `expression` over the JSON document `d` gives,
// as JSON; a failure when the document is no JSON.
std::string json(const std::string& document, const std::string& expression) {
  std::string quoted;  // for the shell, inside single quotes
  for (const char c : expression) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  bool ok = false;
  std::string said = readerSays(
      "python3 -c 'import json, sys; d = json.load(sys.stdin); print(json.dumps(" + quoted + "))'", document, ok);
  EXPECT_TRUE(ok) << said << " in " << document;
  if (said.ends_with('\n')) said.pop_back();
  return said;
}

// What promtool finds wrong with the exposition `document`: empty when nothing.
std::string promtoolComplaint(const std::string& document) {
  bool ok = false;
  const std::string said = readerSays("promtool check metrics", document, ok);
  return ok && said.empty() ? std::string() : "promtool: " + said;
}

bool promtoolThere() { return std::system("command -v promtool >/dev/null 2>&1") == 0; }

struct DataDialect : ::testing::Test {
  TempFolder temp;

  std::unique_ptr<Installation> install(const std::string& marker, const std::string& profile,
                                        LibraryKind library = LibraryKind::Real) {
    auto installation = std::make_unique<Installation>(temp.path / marker, library);
    installation->file("Velkast." + marker, "");
    installation->file("P.prf", profile);
    return installation;
  }
};

// The case table: what a run's document says in each dialect.
struct Case {
  std::string label, address;
  std::vector<std::string> values, arguments;
  std::string script;             // for the stand-in library; none: the real one
  std::string zabbixExpression;   // over the JSON document d
  std::string zabbixResult;       // what it gives
  std::vector<std::string> samples;  // lines the exposition holds
};

TEST_F(DataDialect, EveryEndIsOneCompleteDocument) {
  const std::string stopped = setting().address(loopback::kFirstOwnPeer + 15);
  BackgroundProgram stoppedPlc({setting().PlcSim, stopped, "120", "stop"});
  const std::string value = "velkast_value{plc=\"Press 3\",channel=";
  const Case cases[] = {
      {"RUN", setting().Plc, {}, {"P.prf", "PlcStatus"}, {},
       "[d['plc'], d['ok'], d['channels'][0], d['errors']]",
       "[\"Press 3\", true, {\"name\": \"PLC Status\", \"value\": 8, \"unit\": \"\"}, []]",
       {"velkast_up{plc=\"Press 3\"} 1", value + "\"PLC Status\"} 8", value + "\"Negotiated PDU Length\"} 480",
        "velkast_errors{plc=\"Press 3\"} 0"}},
      {"STOP", stopped, {}, {"P.prf", "PlcStatus"}, {}, "[d['address'], d['ok'], d['channels'][0]['value']]",
       "[\"" + stopped + "\", true, 4]", {"velkast_up{plc=\"Press 3\"} 1", value + "\"PLC Status\"} 4"}},
      {"switched off", setting().address(loopback::kNoPlc), {}, {"P.prf", "PlcStatus"}, {},
       "[d['ok'], d['channels'], d['errors'][0].startswith('Unit Connection: SPS ')]", "[false, [], true]",
       {"velkast_up{plc=\"Press 3\"} 0", "velkast_errors{plc=\"Press 3\"} 1"}},
      {"refused value", setting().Plc, {"Tank level; DB10.DBD4; REAL; Percent; ; ; 90; 95", "Far; DB10.DBW200; WORD"},
       {"P.prf", "PlcValues"}, {}, "[d['ok'], d['channels'], d['errors']]",
       "[false, [{\"name\": \"Tank level\", \"value\": 21.5, \"unit\": \"Percent\", \"limits\": {\"maxWarning\": 90, "
       "\"maxError\": 95}}], [\"Value Far: SPS CPU : Address out of range\"]]",
       {"velkast_up{plc=\"Press 3\"} 1", value + "\"Tank level\"} 21.5", "velkast_errors{plc=\"Press 3\"} 1",
        "velkast_error_info{plc=\"Press 3\",error=\"Value Far: SPS CPU : Address out of range\"} 1"}},
      {"fault", "10.1.2.3", {}, {"P.prf", "PduParams"}, "Cli_GetCpInfo fault=1\n", "[d['ok'], d['errors']]",
       "[false, [\"SPS Library fault in Cli_GetCpInfo\"]]",
       {"velkast_error_info{plc=\"Press 3\",error=\"SPS Library fault in Cli_GetCpInfo\"} 1"}},
      {"missing profile", setting().Plc, {}, {"Missing.prf", "PlcStatus"}, {}, "[d['ok'], d['errors'][0][:17]]",
       "[false, \"Error 1006: Profi\"]", {"velkast_up{plc=\"\"} 0", "velkast_errors{plc=\"\"} 1"}},
  };
  for (const Case& c : cases) {
    const LibraryKind library = c.script.empty() ? LibraryKind::Real : LibraryKind::StandIn;
    const auto zabbix = install("Zabbix", profileWith(c.address, c.values), library);
    const RunResult z = zabbix->runWith({.Arguments = c.arguments, .Script = c.script});
    EXPECT_EQ(z.ExitCode, 0) << c.label << ": " << z.summary();
    // (A sanitized build's leak checker adds its own words after a fault that abandoned the library's memory.)
    if (!setting().Sanitized || c.script.empty()) {
      EXPECT_EQ(z.Err, "") << c.label << ": an external check takes standard error for the value";
    }
    EXPECT_LT(z.Seconds, 10) << c.label << ": no final wait";
    EXPECT_EQ(std::count(z.Out.begin(), z.Out.end(), '\n'), 1) << c.label << ": one line: " << z.Out;
    EXPECT_EQ(json(z.Out, c.zabbixExpression), c.zabbixResult) << c.label;
    const auto prometheus = install("Prometheus", profileWith(c.address, c.values), library);
    const RunResult p = prometheus->runWith({.Arguments = c.arguments, .Script = c.script});
    EXPECT_EQ(p.ExitCode, 0) << c.label << ": " << p.summary();
    EXPECT_LT(p.Seconds, 10) << c.label << ": no final wait";
    for (const std::string& sample : c.samples)
      EXPECT_NE(p.Out.find(sample + "\n"), std::string::npos) << c.label << ": " << sample << " in\n" << p.Out;
    if (promtoolThere()) {
      EXPECT_EQ(promtoolComplaint(p.Out), "") << c.label << ":\n" << p.Out;
    }
    fs::remove_all(temp.path / "Zabbix");
    fs::remove_all(temp.path / "Prometheus");
  }
}

// The deadline, in both dialects and into a textfile, at once: each run ends
// at its deadline in a complete document that names it.
TEST_F(DataDialect, TheDeadlineEndsACompleteDocument) {
  const std::string profile = profileWith("10.1.2.3");
  const auto zabbix = install("Zabbix", profile, LibraryKind::StandIn);
  const auto prometheus = install("Prometheus", profile, LibraryKind::StandIn);
  fs::create_directory(prometheus->Folder / "collector");
  const std::string collector = prometheus->productPath() + setting().Separator + "collector";
  const std::string script = "Cli_GetParam delay=45000\n";
  const std::vector<std::string> arguments = {"P.prf", "PduParams", "Connection"};
  std::vector<std::string> toFile = arguments;
  toFile.insert(toFile.begin(), {"--textfile", collector});
  const auto late = zabbix->start({.Arguments = arguments, .Script = script});
  const auto lateProm = prometheus->start({.Arguments = arguments, .Script = script});
  const auto lateFile = prometheus->start({.Arguments = toFile, .Script = script});
  const RunResult z = late->finish(), p = lateProm->finish(), f = lateFile->finish();
  for (const RunResult* run : {&z, &p, &f}) {
    EXPECT_EQ(run->ExitCode, 0) << run->summary();
    EXPECT_GE(run->Seconds, 29.5);
    EXPECT_LT(run->Seconds, 40);
  }
  EXPECT_EQ(z.Err, "");
  // The last words hold what was read before the deadline (the CP's limits),
  // and name the deadline.
  EXPECT_EQ(json(z.Out, "[d['plc'], d['ok'], [c['name'] for c in d['channels']], d['errors']]"),
            "[\"Press 3\", false, [\"Max PDU Length\", \"Max Connections\", \"Max MPI Rate\", \"Max Bus Rate\"], "
            "[\"Error 1010: Run time exceeded 30 s...\"]]");
  const std::string record = "velkast_error_info{plc=\"Press 3\",error=\"Error 1010: Run time exceeded 30 s...\"} 1\n";
  EXPECT_NE(p.Out.find(record), std::string::npos) << p.Out;
  EXPECT_NE(p.Out.find("velkast_value{plc=\"Press 3\",channel=\"Max Connections\"} 1024\n"), std::string::npos) << p.Out;
  EXPECT_EQ(f.Out, "") << "the textfile in place of standard output";
  const std::string written = contentOf(prometheus->Folder / "collector" / "velkast_P.prom");
  EXPECT_EQ(written, p.Out) << "the last words published the file";
  if (promtoolThere()) {
    EXPECT_EQ(promtoolComplaint(p.Out), "") << p.Out;
  }
}

// A deadline that comes while a PLC holds back the answer to a read of
// values, after the other groups were read: each dialect that holds its
// output until the end gives what was read before, and names the deadline,
// in a document its reader takes.
TEST_F(DataDialect, TheDeadlineKeepsWhatWasReadBeforeIt) {
  const std::string address = setting().address(loopback::kFirstOwnPeer + 19);
  BackgroundProgram peer({setting().FaultPeer, address, "late-values", "60", setting().Plc});
  const std::string profile = profileWith(address, {"Tank level; DB10.DBD4; REAL"});
  const std::vector<std::string> arguments = {"-t", "2", "P.prf", "PduParams", "PlcStatus", "PlcValues"};
  const std::string deadline = "Error 1010: Run time exceeded 2 s...";
  const char* markers[] = {"Nagios", "Zabbix", "Prometheus", "Influx", "Checkmk"};
  std::vector<std::unique_ptr<Installation>> installations;
  std::vector<std::unique_ptr<RunningProduct>> running;
  for (const char* marker : markers) {
    installations.push_back(install(marker, profile));
    running.push_back(installations.back()->start({.Arguments = arguments}));
  }
  std::vector<RunResult> runs;
  for (auto& product : running) runs.push_back(product->finish());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const RunResult& run = runs[i];
    EXPECT_EQ(run.ExitCode, i == 0 ? 3 : 0) << markers[i] << ": " << run.summary();
    EXPECT_GE(run.Seconds, 1.5) << markers[i];
    EXPECT_LT(run.Seconds, 12) << markers[i] << ": the deadline, not the peer, ended it";
    EXPECT_NE(run.Out.find(deadline), std::string::npos) << markers[i] << ": " << run.Out;
    EXPECT_EQ(run.Out.find("Tank"), std::string::npos) << markers[i] << ": the value was never read: " << run.Out;
  }
  const std::string& nagios = runs[0].Out;
  EXPECT_TRUE(nagios.starts_with("S7 UNKNOWN - Press 3: " + deadline + " | 'Max PDU Length'=")) << nagios;
  EXPECT_NE(nagios.find("\nPLC Status: RUN\n"), std::string::npos) << nagios;
  EXPECT_EQ(json(runs[1].Out, "[d['ok'], [c['name'] for c in d['channels']], d['errors']]"),
            "[false, [\"Max PDU Length\", \"Max Connections\", \"Max MPI Rate\", \"Max Bus Rate\", \"PLC Status\", "
            "\"Connect Time\", \"Negotiated PDU Length\"], [\"" + deadline + "\"]]");
  EXPECT_NE(runs[2].Out.find("velkast_value{plc=\"Press 3\",channel=\"Negotiated PDU Length\"} 40\n"), std::string::npos)
      << runs[2].Out;
  if (promtoolThere()) {
    EXPECT_EQ(promtoolComplaint(runs[2].Out), "") << runs[2].Out;
  }
  EXPECT_NE(runs[3].Out.find(",PLC\\ Status=8i,"), std::string::npos) << runs[3].Out;
  EXPECT_TRUE(runs[4].Out.starts_with("3 \"S7 Press 3\" Max_PDU_Length=")) << runs[4].Out;
}

// A deadline after a group of more channels than the last words have room
// for: the document is the one of the groups before, still whole, never one
// cut short. (Each name's quotes take two bytes each in JSON.)
TEST_F(DataDialect, TheDeadlineAfterALongDocumentGivesAWholeOne) {
  std::vector<std::string> values;
  for (int i = 10; i < 60; ++i)
    values.push_back("V" + std::to_string(i) + " " + std::string(76, '"') + "; DB10.DBB" + std::to_string(i) + "; BYTE");
  const auto zabbix = install("Zabbix", profileWith("10.1.2.3", values), LibraryKind::StandIn);
  const RunResult late =
      zabbix->runWith({.Arguments = {"-t", "2", "P.prf", "PduParams", "PlcValues"}, .Script = "Cli_Disconnect delay=45000\n"});
  EXPECT_EQ(late.ExitCode, 0) << late.summary();
  EXPECT_EQ(json(late.Out, "[[c['name'] for c in d['channels']], d['errors']]"),
            "[[\"Max PDU Length\", \"Max Connections\", \"Max MPI Rate\", \"Max Bus Rate\"], "
            "[\"Error 1010: Run time exceeded 2 s...\"]]")
      << late.Out;
}

// A run that a fault in the library ends after its values were read, one
// of them named with the characters that stand for the call's name in the
// last words: the call's name goes where the error says it, the channel
// keeps its name, and no two samples of Prometheus' are one.
TEST_F(DataDialect, TheCallsNameGoesInTheErrorNotInAChannel) {
  const std::string profile = profileWith("10.1.2.3", {"Pump{call}; DB10.DBB1; BYTE", "Pump; DB10.DBB2; BYTE"});
  const std::string script = "Cli_Disconnect abort=1\n";
  const auto zabbix = install("Zabbix", profile, LibraryKind::StandIn);
  const RunResult z = zabbix->runWith({.Arguments = {"P.prf", "PlcValues"}, .Script = script});
  EXPECT_EQ(z.ExitCode, 0) << z.summary();
  EXPECT_EQ(json(z.Out, "[[c['name'] for c in d['channels']], d['errors']]"),
            "[[\"Pump{call}\", \"Pump\"], [\"SPS Library fault in Cli_Disconnect\"]]");
  const auto prometheus = install("Prometheus", profile, LibraryKind::StandIn);
  const RunResult p = prometheus->runWith({.Arguments = {"P.prf", "PlcValues"}, .Script = script});
  EXPECT_EQ(p.ExitCode, 0) << p.summary();
  EXPECT_NE(p.Out.find("velkast_value{plc=\"Press 3\",channel=\"Pump{call}\"} 17\n"), std::string::npos) << p.Out;
  EXPECT_NE(p.Out.find("velkast_value{plc=\"Press 3\",channel=\"Pump\"} 34\n"), std::string::npos) << p.Out;
  EXPECT_NE(p.Out.find("error=\"SPS Library fault in Cli_Disconnect\"} 1\n"), std::string::npos) << p.Out;
}

TEST_F(DataDialect, TextfileIsReplacedWhole) {
  const auto prometheus = install("Prometheus", profileWith(setting().Plc));
  const fs::path folder = prometheus->Folder / "collector";
  fs::create_directory(folder);
  std::ofstream(folder / "velkast_P.prom", std::ios::binary) << "old\n";
  const std::string collector = prometheus->productPath() + setting().Separator + "collector";
  const RunResult run = prometheus->run({"--textfile", collector, "P.prf", "PlcStatus"});
  EXPECT_EQ(run.ExitCode, 0) << run.summary();
  EXPECT_EQ(run.Out, "");
  const std::string written = contentOf(folder / "velkast_P.prom");
  EXPECT_NE(written.find("velkast_up{plc=\"Press 3\"} 1\n"), std::string::npos) << written;
  if (promtoolThere()) {
    EXPECT_EQ(promtoolComplaint(written), "") << written;
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"velkast_P.prom"}) << "no pending file left behind";
  // A folder that is not there: the document goes to standard output, and says so.
  const RunResult nowhere = prometheus->run({"--textfile", collector + "-missing", "P.prf", "PlcStatus"});
  EXPECT_EQ(nowhere.ExitCode, 0) << nowhere.summary();
  EXPECT_NE(nowhere.Out.find("velkast_up{plc=\"\"} 0\n"), std::string::npos) << nowhere.Out;
  EXPECT_NE(nowhere.Out.find("cannot be written"), std::string::npos) << nowhere.Out;
  // Only Prometheus writes a textfile.
  const auto zabbix = install("Zabbix", profileWith(setting().Plc));
  const RunResult refused = zabbix->run({"--textfile", collector, "P.prf", "PlcStatus"});
  EXPECT_NE(json(refused.Out, "d['errors'][0]"), "") << refused.Out;
  EXPECT_EQ(json(refused.Out, "d['ok']"), "false");
}

}  // namespace
}  // namespace velkast::testing
