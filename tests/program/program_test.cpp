// The real velkast binary in a temporary installation, with the real S7
// library and plcsim on loopback, or with the scripted stand-in library.
// Standard output is compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <regex>
#include <thread>

#include "product.h"
#include "support/documents.h"
#include "support/loopback.h"
#include "support/temp_folder.h"
#include "support/trace_messages.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

// The tests' profile of press 3, at `address`; a LOGO! has the TSAPs 02.00.
std::string profile(const std::string& address, const std::string& type = "S7 - 300") {
  const bool logo = type == "LOGO!";
  return profileText({.Address = address, .Type = type, .ConnectionType = "PG", .Label = "Line 3",
                      .Description = "Press 3", .LocalTsap = logo ? "02.00" : "", .RemoteTsap = logo ? "02.00" : ""});
}

const std::string kPrtgBothGroups =
    "\r\n<Prtg>\r\n"
    "\r\n<Result><Channel>Max PDU Length</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>Bytes</CustomUnit>\r\n<Value>2048</Value></Result>\r\n"
    "\r\n<Result><Channel>Max Connections</Channel>\r\n<Value>1024</Value></Result>\r\n"
    "\r\n<Result><Channel>Max MPI Rate</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>K-Bps</CustomUnit>\r\n<Value>12000</Value></Result>\r\n"
    "\r\n<Result><Channel>Max Bus Rate</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>K-Bps</CustomUnit>\r\n<Value>187</Value></Result>\r\n"
    "\r\n<Text>(SPS) Press 3: PDU-Parameters (PDU)</Text>\r\n"
    "\r\n<Result><Channel>Socket Remote Port</Channel>\r\n<Value>102</Value></Result>\r\n"
    "\r\n<Result><Channel>Client Ping TimeOut</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>mSec</CustomUnit>\r\n<Value>750</Value></Result>\r\n"
    "\r\n<Result><Channel>Socket Send TimeOut</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>mSec</CustomUnit>\r\n<Value>10</Value></Result>\r\n"
    "\r\n<Result><Channel>Socket Recv TimeOut</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>mSec</CustomUnit>\r\n<Value>3000</Value></Result>\r\n"
    "\r\n<Result><Channel>Socket Worker Interval</Channel>\r\n<Value>100</Value></Result>\r\n"
    "\r\n<Result><Channel>IsoTcp Source Reference</Channel>\r\n<Value>256</Value></Result>\r\n"
    "\r\n<Result><Channel>IsoTcp Dest. Reference</Channel>\r\n<Value>0</Value></Result>\r\n"
    "\r\n<Result><Channel>IsoTcp Source Tsap</Channel>\r\n<Value>256</Value></Result>\r\n"
    "\r\n<Result><Channel>Initial Pdu length request</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>Bytes</CustomUnit>\r\n<Value>480</Value></Result>\r\n"
    "\r\n<Text>(SPS) Press 3: Connection-Parameter(s)</Text>\r\n"
    "\r\n</Prtg>\r\n\r\n";

const std::string kOrionBothGroups =
    "Message.Max_PDU_Length: Max PDU Length (Bytes)\r\nStatistic.Max_PDU_Length: 2048\r\n\r\n"
    "Message.Max_Connections: Max Connections (#)\r\nStatistic.Max_Connections: 1024\r\n\r\n"
    "Message.Max_MPI_Rate: Max MPI Rate (K-Bps)\r\nStatistic.Max_MPI_Rate: 12000\r\n\r\n"
    "Message.Max_Bus_Rate: Max Bus Rate (K-Bps)\r\nStatistic.Max_Bus_Rate: 187\r\n\r\n"
    "# (SPS) Press 3: PDU-Parameters (PDU)\r\n"
    "Message.Socket_Remote_Port: Socket Remote Port (#)\r\nStatistic.Socket_Remote_Port: 102\r\n\r\n"
    "Message.Client_Ping_TimeOut: Client Ping TimeOut (mSec)\r\nStatistic.Client_Ping_TimeOut: 750\r\n\r\n"
    "Message.Socket_Send_TimeOut: Socket Send TimeOut (mSec)\r\nStatistic.Socket_Send_TimeOut: 10\r\n\r\n"
    "Message.Socket_Recv_TimeOut: Socket Recv TimeOut (mSec)\r\nStatistic.Socket_Recv_TimeOut: 3000\r\n\r\n"
    "Message.Socket_Worker_Interval: Socket Worker Interval (#)\r\nStatistic.Socket_Worker_Interval: 100\r\n\r\n"
    "Message.IsoTcp_Source_Reference: IsoTcp Source Reference (#)\r\nStatistic.IsoTcp_Source_Reference: 256\r\n\r\n"
    "# (SPS) Press 3: Connection-Parameter(s)\r\n"
    "\r\n";

const std::string kConTextBothGroups =
    "ConText.Max_PDU_Length 2048, <Max PDU Length (Bytes)>\r\n"
    "ConText.Max_Connections 1024, <Max Connections (#)>\r\n"
    "ConText.Max_MPI_Rate 12000, <Max MPI Rate (K-Bps)>\r\n"
    "ConText.Max_Bus_Rate 187, <Max Bus Rate (K-Bps)>\r\n"
    "# (SPS) Press 3: PDU-Parameters (PDU)\r\n"
    "ConText.Socket_Remote_Port 102, <Socket Remote Port (#)>\r\n"
    "ConText.Client_Ping_TimeOut 750, <Client Ping TimeOut (mSec)>\r\n"
    "ConText.Socket_Send_TimeOut 10, <Socket Send TimeOut (mSec)>\r\n"
    "ConText.Socket_Recv_TimeOut 3000, <Socket Recv TimeOut (mSec)>\r\n"
    "ConText.Socket_Worker_Interval 100, <Socket Worker Interval (#)>\r\n"
    "ConText.IsoTcp_Source_Reference 256, <IsoTcp Source Reference (#)>\r\n"
    "ConText.IsoTcp_Dest._Reference 0, <IsoTcp Dest. Reference (#)>\r\n"
    "ConText.IsoTcp_Source_Tsap 256, <IsoTcp Source Tsap (#)>\r\n"
    "ConText.Initial_Pdu_length_request 480, <Initial Pdu length request (Bytes)>\r\n"
    "# (SPS) Press 3: Connection-Parameter(s)\r\n"
    "\r\n";

// What a traced run writes for each connection parameter of the simulated
// PLC: its number, then the first 40 bytes of the parameter buffer.
const std::vector<std::string> kParamDumps = {
    "SPS Get Param: OK",
    "DMP Param.: 02",
    "DMP 66 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   f...............",
    "DMP 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00                           ........",
    "SPS Get Param: OK",
    "DMP Param.: 03",
    "DMP EE 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00                           ........",
    "SPS Get Param: OK",
    "DMP Param.: 04",
    "DMP 0A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00                           ........",
    "SPS Get Param: OK",
    "DMP Param.: 05",
    "DMP B8 0B 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00                           ........",
    "SPS Get Param: OK",
    "DMP Param.: 06",
    "DMP 64 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   d...............",
    "DMP 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00                           ........",
    "SPS Get Param: OK",
    "DMP Param.: 07",
    "DMP 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00                           ........",
    "SPS Get Param: OK",
    "DMP Param.: 08",
    "DMP 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00                           ........",
    "SPS Get Param: OK",
    "DMP Param.: 09",
    "DMP 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00                           ........",
    "SPS Get Param: OK",
    "DMP Param.: 10",
    "DMP E0 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ................",
    "DMP 00 00 00 00 00 00 00 00                           ........",
};

struct ProgramTest : ::testing::Test {
  TempFolder temp;
  fs::path root = temp.path;
  Installation install(LibraryKind library, const std::string& marker = "Velkast.Prtg") {
    Installation installation(root / "install", library);
    if (!marker.empty()) installation.file(marker, "");
    return installation;
  }
  std::string homeFile(const Installation& installation, const std::string& name) {
    return installation.productPath() + setting().Separator + name;
  }
};

// --- with the real library and plcsim -----------------------------------------

TEST_F(ProgramTest, BothGroupsInEachDialect) {
  const std::pair<std::string, std::string> cases[] = {
      {"Velkast.Prtg", kPrtgBothGroups}, {"Velkast.Orion", kOrionBothGroups}, {"Velkast.ConText", kConTextBothGroups}};
  for (const auto& [marker, document] : cases) {
    fs::remove_all(root);
    const Installation installation = install(LibraryKind::Real, marker);
    installation.file("Plant.prf", profile(setting().Plc));
    const RunResult result = installation.run({"Plant.prf", "PduParams", "Connection"});
    EXPECT_EQ(result.Out, document) << marker;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_FALSE(fs::exists(installation.Folder / "Profiler.Trc")) << "an untraced run writes no trace";
  }
}

TEST_F(ProgramTest, OneGroupAlone) {
  const Installation installation = install(LibraryKind::Real, "Velkast.ConText");
  installation.file("Plant.prf", profile(setting().Plc));
  EXPECT_EQ(installation.run({"Plant.prf", "PduParams"}).Out,
            kConTextBothGroups.substr(0, kConTextBothGroups.find("ConText.Socket")) + "\r\n");
}

// A run that asks for no group (a switch misspelt) says so where the groups'
// records would stand, so that the monitor does not show a healthy sensor.
TEST_F(ProgramTest, NoGroupAskedForIsAnErrorRecord) {
  const std::string record = "Error: no measurement asked for: PduParams, Connection, PlcStatus, PlcDiag, PlcValues";
  const std::tuple<std::string, std::vector<std::string>, std::string> cases[] = {
      {"Velkast.ConText", {"Plant.prf"}, "# Error: " + record + "\r\n\r\n"},
      {"Velkast.Orion", {"Plant.prf", "pduparams", "PduParam"},
       "# Error: " + record +
           "; unknown switches pduparams PduParam (switches: PduParams, Connection, PlcStatus, PlcDiag, PlcValues, "
           "Profiler.Prf)\r\n\r\n"},
      {"Velkast.Prtg", {"Plant.prf", "Profiler.Prf"},
       "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>" + record + "</Text>\r\n\r\n\r\n</Prtg>\r\n\r\n"},
  };
  for (const auto& [marker, arguments, document] : cases) {
    fs::remove_all(root);
    const Installation installation = install(LibraryKind::Real, marker);
    installation.file("Plant.prf", profile(setting().Plc));
    EXPECT_EQ(installation.run(arguments).Out, document) << marker;
  }
}

TEST_F(ProgramTest, TracedRunWritesEveryStepAndSkipsTheFinalWait) {
  const Installation installation = install(LibraryKind::Real);
  installation.file("Plant.prf", profile(setting().Plc));
  const RunResult traced = installation.run({"Plant.prf", "PduParams", "Connection", "Profiler.Prf", "#60"});
  EXPECT_EQ(traced.Out, kPrtgBothGroups);
  std::vector<std::string> expected = {
      "QIB Velkast Ver 3.2 / 18.01.22",
      "QIB Params: Plant.prf PduParams Connection Profiler.Prf",
      "QIB IP=" + setting().Plc + ",SPS=S7-300",
      "SPS Starting Connection...",
      "SPS Connection-Type: PG",
      "SPS Unit Connection: OK",
      "SPS Connected: " + setting().Plc + " Rack=0, Slot=2",
      "PDU Requested = 480",
      "PDU Negotiated = 480",
      "PDU Date/Time: (clock)",
      "SPS CP Info: OK",
  };
  expected.insert(expected.end(), kParamDumps.begin(), kParamDumps.end());
  expected.push_back("SPS Ending Connection...");
  std::vector<std::string> messages = traceMessages(installation.read("Profiler.Trc"));
  ASSERT_EQ(messages.size(), expected.size());
  EXPECT_TRUE(std::regex_match(messages[9], std::regex(R"(PDU Date/Time: \d\d\.\d\d\.\d\d \d\d:\d\d)"))) << messages[9];
  messages[9] = "PDU Date/Time: (clock)";
  EXPECT_EQ(messages, expected);

  const RunResult untraced = installation.run({"Plant.prf", "PduParams", "Connection"});
  EXPECT_EQ(untraced.Out, kPrtgBothGroups);
  EXPECT_GE(untraced.Seconds, 0.95) << "an untraced run ends with its one-second wait";
}

TEST_F(ProgramTest, LogoWayByTsaps) {
  const Installation installation = install(LibraryKind::Real, "Velkast.Orion");
  // A profile named Profiler.Prf switches the trace on by its name alone.
  installation.file("Profiler.Prf", profileText({.Address = setting().Plc, .Type = "LOGO!", .ConnectionType = "PG",
                                              .Label = "Line 3", .Description = "Press 3", .LocalTsap = "02.00",
                                              .RemoteTsap = "20.00"}));
  const RunResult result = installation.run({"Profiler.Prf", "PduParams"});
  EXPECT_EQ(result.Out, kOrionBothGroups.substr(0, kOrionBothGroups.find("Message.Socket")) + "\r\n");
  const auto messages = traceMessages(installation.read("Profiler.Trc"));
  const std::vector<std::string> expected = {
      "QIB Velkast Ver 3.2 / 18.01.22",
      "QIB Params: Line 3 PduParams",
      "QIB IP=" + setting().Plc + ",SPS=LOGO!",
      "SPS Starting Connection...",
      "SPS Unit Connection: OK",
      "SPS Connected: " + setting().Plc + ", LTsap=02.00, RTsap=20.00",
      "PDU Requested = 480",
      "PDU Negotiated = 480",
      "SPS CP Info: OK",
      "SPS Ending Connection...",
  };
  EXPECT_EQ(messages, expected) << "no connection type and no clock for a LOGO!";
}

TEST_F(ProgramTest, PlcThatIsNotThere) {
  const Installation installation = install(LibraryKind::Real);
  installation.file("Gone.prf", profile(setting().address(loopback::kNoPlc)));
  const RunResult result = installation.run({"Gone.prf", "PduParams", "Connection", "Profiler.Prf"});
  const std::regex document(
      "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>Unit Connection: SPS [^<\r\n]+</Text>\r\n\r\n\r\n</Prtg>\r\n\r\n");
  EXPECT_TRUE(std::regex_match(result.Out, document)) << result.Out;
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_GE(result.Seconds, 1.95) << "the retry waits two seconds";
  const auto messages = traceMessages(installation.read("Profiler.Trc"));
  ASSERT_EQ(messages.size(), 8u);
  EXPECT_EQ(messages[4], "SPS Connection-Type: PG");
  EXPECT_EQ(messages[5], "SPS Connection failed - Retry");
  EXPECT_TRUE(messages[6].starts_with("SPS Unit Connection --> SPS ")) << messages[6];
  EXPECT_EQ(messages[7], "SPS Ending Connection...");
  const RunResult untraced = installation.run({"Gone.prf", "PduParams"});
  EXPECT_GE(untraced.Seconds, 2.95) << "the retry's two seconds and the final wait";
}

TEST_F(ProgramTest, AddressThatIsNoIpv4AddressGetsTheLibrarysRecord) {
  const Installation installation = install(LibraryKind::Real, "Velkast.Orion");
  installation.file("Host.prf", profile("127.1"));
  installation.file("Logo.prf", profile("2130706433", "LOGO!"));
  for (const std::string name : {"Host.prf", "Logo.prf"}) {
    const RunResult result = installation.run({name, "PduParams"});
    EXPECT_EQ(result.Out, "# Error: Unit Connection: SPS TCP : Invalid address\r\n\r\n") << name;
    EXPECT_EQ(result.ExitCode, 0);
  }
}

// A trace that cannot be created: in Orion and ConText the one line of old,
// in PRTG an error document that PRTG can show; the reason on standard error.
TEST_F(ProgramTest, TraceFileThatCannotBeCreated) {
  const std::pair<std::string, std::string> cases[] = {
      {"Velkast.Prtg", prtgEarlyError("* Trace-File failed...")},
      {"Velkast.Orion", "* Trace-File failed...\r\n"},
      {"Velkast.ConText", "* Trace-File failed...\r\n"},
  };
  for (const auto& [marker, document] : cases) {
    fs::remove_all(root);
    const Installation installation = install(LibraryKind::Real, marker);
    installation.file("Plant.prf", profile(setting().Plc));
    fs::create_directories(installation.Folder / "Profiler.Trc");  // a folder stands in its place
    const RunResult result = installation.run({"Plant.prf", "PduParams", "Profiler.Prf"});
    EXPECT_EQ(result.Out, document) << marker;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_NE(result.Err.find("Profiler.Trc"), std::string::npos) << "the reason names the file: " << result.Err;
    EXPECT_GE(result.Seconds, 0.95) << "the run waits a second before it ends";
  }
}

// A trace file that is a link or a FIFO is never opened through or waited on:
// the run says "* Trace-File failed..." as for any trace it cannot create.
// Wine follows a Unix link as the file it names, as the system would follow
// it for any program; a Windows link (a reparse point) cannot be made there,
// so the links are tried on POSIX only.
TEST_F(ProgramTest, TraceFileThatIsNoRegularFileIsRefused) {
  const Installation installation = install(LibraryKind::Real);
  installation.file("Plant.prf", profile(setting().Plc));
  const fs::path trace = installation.Folder / "Profiler.Trc";
  const fs::path elsewhere = root / "someone-elses-file.txt";
  std::ofstream(elsewhere) << "not the trace's to overwrite\n";
  const bool posix = setting().Separator == '/';
  const std::tuple<std::string, bool, std::function<void()>> cases[] = {
      {"a link to another file", posix, [&] { fs::create_symlink(elsewhere, trace); }},
      {"a link to nowhere", posix, [&] { fs::create_symlink(root / "nowhere", trace); }},
      {"a FIFO", true, [&] { ASSERT_EQ(mkfifo(trace.c_str(), 0644), 0); }},
  };
  for (const auto& [label, tried, make] : cases) {
    if (!tried) continue;
    fs::remove(trace);
    make();
    const RunResult result = installation.run({"Plant.prf", "PduParams", "Profiler.Prf"});
    EXPECT_EQ(result.Out, prtgEarlyError("* Trace-File failed...")) << label << ": " << result.summary();
    EXPECT_EQ(result.ExitCode, 0) << label;
    EXPECT_LT(result.Seconds, 20.0) << label << ": never waits for a reader";
  }
  EXPECT_EQ(velkast::testing::contentOf(elsewhere), "not the trace's to overwrite\n");
  EXPECT_FALSE(fs::exists(root / "nowhere")) << "no file is made where a link points";
}

TEST_F(ProgramTest, LibraryMissingOrWithoutTheClientFunctions) {
  for (const LibraryKind kind : {LibraryKind::None, LibraryKind::Empty}) {
    fs::remove_all(root);
    const Installation installation = install(kind);
    installation.file("Plant.prf", profile(setting().Plc));
    const std::string text = "Error 1009: SPS Library " + setting().libraryFileName() + " not loaded...";
    const RunResult result = installation.run({"Plant.prf", "PduParams", "Profiler.Prf"});
    EXPECT_EQ(result.Out, prtgEarlyError(text));
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_NE(result.Err.find(setting().libraryFileName()), std::string::npos) << "the reason goes to standard error";
    const auto messages = traceMessages(installation.read("Profiler.Trc"));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "SPS " + text);
  }
}

TEST_F(ProgramTest, EarlyErrorsEndAtOnce) {
  const Installation installation = install(LibraryKind::Real, "Velkast.ConText");
  const RunResult none = installation.run({});
  EXPECT_EQ(none.Out, "Error 1006: Profile " + homeFile(installation, "") + " missing...\r\n");
  EXPECT_EQ(none.ExitCode, 0);
  installation.file("Bad.prf", "IP-Addr....: 10.0.0.1\r\nSPS-Rack...: 0 \r\nSPS-Slot...: 1\r\n");
  EXPECT_EQ(installation.run({"Bad.prf", "Profiler.Prf"}).Out, "Error 1007: Profile Parameters invalid...\r\n");
  EXPECT_FALSE(fs::exists(installation.Folder / "Profiler.Trc")) << "an early error is never traced";
}

// Linux only: the tests below use POSIX devices and file-size limits.
TEST_F(ProgramTest, StandardOutputThatCannotBeWrittenEndsWithExitCode1) {
  if (setting().Separator != '/') GTEST_SKIP() << "POSIX devices";
  const Installation installation = install(LibraryKind::Real);
  installation.file("Plant.prf", profile(setting().Plc));
  Installation::RunRequest request{.Arguments = {"Plant.prf", "PduParams", "Connection", "Profiler.Prf"},
                                   .OutputFile = "/dev/full"};
  const RunResult result = installation.runWith(request);
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(traceMessages(installation.read("Profiler.Trc")).back(), "SPS Ending Connection...")
      << "the run still ends in order";
  request.Arguments = {"Missing.prf"};
  EXPECT_EQ(installation.runWith(request).ExitCode, 1) << "also for an early error document";
}

TEST_F(ProgramTest, TraceThatCannotBeWrittenStillGivesACompleteDocument) {
  if (setting().Separator != '/') GTEST_SKIP() << "POSIX file-size limits";
  const Installation installation = install(LibraryKind::Real, "Velkast.Orion");
  installation.file("Plant.prf", profile(setting().Plc));
  const std::string document = kOrionBothGroups.substr(0, kOrionBothGroups.find("Message.Socket")) + "\r\n";
  // With the system's own handling of SIGXFSZ, a trace that reaches the limit
  // fails its write, and the run goes on without it: the document stands and
  // standard error says what was lost.
  const RunResult limited =
      installation.runWith({.Arguments = {"Plant.prf", "PduParams", "Profiler.Prf"}, .FileSizeLimit = 300});
  EXPECT_EQ(limited.Out, document) << limited.summary();
  EXPECT_EQ(limited.ExitCode, 0);
  EXPECT_EQ(limited.Err, "velkast: the trace file could not be written\n");
  const std::string trace = installation.read("Profiler.Trc");
  EXPECT_LE(trace.size(), 300u);
  EXPECT_TRUE(trace.find("QIB Velkast Ver 3.2 / 18.01.22\r\n") == 9) << "the lines before the limit are there";
}

TEST_F(ProgramTest, OutputWhoseReaderHasGoneEndsWithExitCode1) {
  // As `velkast Plant.prf PduParams | true`: the failed write, not a signal, ends the document.
  const Installation installation = install(LibraryKind::Real);
  installation.file("Plant.prf", profile(setting().Plc));
  const RunResult result =
      installation.runWith({.Arguments = {"Plant.prf", "PduParams", "Profiler.Prf"}, .OutputReader = Reader::Gone});
  EXPECT_EQ(result.ExitCode, 1) << result.summary();
  EXPECT_EQ(traceMessages(installation.read("Profiler.Trc")).back(), "SPS Ending Connection...")
      << "the run still ends in order";
}

// A traced run against a PLC that accepts the connection and never answers:
// the trace shows this run's lines while it waits, and a run killed then
// leaves them, and the opening of the document, behind.
TEST_F(ProgramTest, TraceAndDocumentAreWrittenAsTheRunGoes) {
  const std::string address = setting().address(loopback::kFirstOwnPeer);
  BackgroundProgram peer({setting().FaultPeer, address, "silent", "120"});
  const Installation installation = install(LibraryKind::Real);
  installation.file("Plant.prf", profile(address));
  installation.file("Profiler.Trc", "the previous run's trace, which is longer than this one's first lines\r\n" +
                                        std::string(5000, 'x') + "\r\n");
  const auto run = installation.start({.Arguments = {"Plant.prf", "PduParams", "Profiler.Prf"}});
  // The run waits for the PLC's answer after this line.
  std::string trace;
  for (int i = 0; i < 400 && trace.find("SPS Connection-Type: PG\r\n") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    trace = installation.read("Profiler.Trc");
  }
  const std::vector<std::string> opening = {"QIB Velkast Ver 3.2 / 18.01.22", "QIB Params: Plant.prf PduParams Profiler.Prf",
                                            "QIB IP=" + address + ",SPS=S7-300", "SPS Starting Connection...",
                                            "SPS Connection-Type: PG"};
  EXPECT_EQ(traceMessages(trace), opening) << "this run's lines, and nothing of the previous trace";
  run->signal(SIGKILL);
  const RunResult killed = run->finish();
  EXPECT_EQ(killed.ExitCode, 128 + SIGKILL);
  EXPECT_EQ(killed.Out, "\r\n<Prtg>\r\n") << "the header was written before the connection";
  EXPECT_EQ(traceMessages(installation.read("Profiler.Trc")), opening);
}

// A misspelt switch beside good ones: the good groups come, and PRTG's sensor
// turns to its error state with the word that was wrong.
TEST_F(ProgramTest, AMisspeltSwitchBesideGoodOnesIsAnErrorRecordInPrtg) {
  const Installation installation = install(LibraryKind::Real);
  installation.file("Plant.prf", profile(setting().Plc));
  const std::string closing = "\r\n</Prtg>\r\n\r\n";
  const std::string groups = kPrtgBothGroups.substr(0, kPrtgBothGroups.size() - closing.size());
  EXPECT_EQ(installation.run({"Plant.prf", "PduParams", "Connection", "PlcValue"}).Out,
            groups +
                "<Error>1</Error>\r\n<Text>Error: unknown switch PlcValue (switches: PduParams, Connection, "
                "PlcStatus, PlcDiag, PlcValues, Profiler.Prf)</Text>\r\n\r\n" +
                closing);
}

TEST_F(ProgramTest, SwitchesAreCaseSensitiveAndOnlyInTheFirstFiveArguments) {
  const Installation installation = install(LibraryKind::Real, "Velkast.ConText");
  installation.file("MyConnection.prf", profile(setting().Plc));
  const RunResult result = installation.run({"MyConnection.prf", "pduparams", "a", "PlcStatus+b", "#c", "PduParams"});
  const std::string switches = " (switches: PduParams, Connection, PlcStatus, PlcDiag, PlcValues, Profiler.Prf)";
  const std::string connection = kConTextBothGroups.substr(kConTextBothGroups.find("ConText.Socket"));
  const std::string groups = connection.substr(0, connection.size() - 2);  // without the closing line
  // The profile's name switches the connection group on, a word holding a
  // switch its group; every other word is accounted for where the groups'
  // records stand (a comment from "#" on is no word of the line).
  ASSERT_EQ(result.Out.substr(0, groups.size()), groups);
  EXPECT_NE(result.Out.find("ConText.PLC_Status 8"), std::string::npos);
  EXPECT_TRUE(result.Out.ends_with("# Error: Error: unknown switch pduparams" + switches + "\r\n" +
                                   "# Error: Error: unknown switch a" + switches + "\r\n" +
                                   "# Error: Error: only the first five arguments are read: PduParams\r\n\r\n"))
      << result.Out;
}

// A PLC behind a port forward, and one that answers slowly: the profile's
// port and receive time-out reach the library before the connection, and the
// connection group shows what was set.
TEST_F(ProgramTest, TheProfilesPortAndReceiveTimeOut) {
  const std::string forwarded = setting().address(loopback::kFirstOwnPeer + 6);
  BackgroundProgram plc({setting().PlcSim, forwarded, "120", "port=10102"});
  const Installation installation = install(LibraryKind::Real, "Velkast.ConText");
  installation.file("Plant.prf", profile(forwarded) + "SPS-Port...: 10102\r\nSPS-Timeout: 1500\r\n");
  const RunResult result = installation.run({"Plant.prf", "Connection", "Profiler.Prf"});
  EXPECT_NE(result.Out.find("ConText.Socket_Remote_Port 10102, <Socket Remote Port (#)>\r\n"), std::string::npos)
      << result.Out;
  EXPECT_NE(result.Out.find("ConText.Socket_Recv_TimeOut 1500, <Socket Recv TimeOut (mSec)>\r\n"), std::string::npos);
  const std::vector<std::string> trace = traceMessages(installation.read("Profiler.Trc"));
  EXPECT_NE(std::find(trace.begin(), trace.end(), "SPS Set Remote Port 10102: OK"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "SPS Set Recv TimeOut 1500: OK"), trace.end());
  // Without the line the library's port stands: nothing listens there.
  installation.file("Plant.prf", profile(forwarded));
  EXPECT_TRUE(installation.run({"Plant.prf", "Connection"}).Out.starts_with("# Error: Unit Connection: SPS "));

  // A silent PLC is waited for as long as the profile says, each attempt (a loose lower bound only).
  const std::string silent = setting().address(loopback::kFirstOwnPeer + 7);
  BackgroundProgram peer({setting().FaultPeer, silent, "silent", "120"});
  installation.file("Plant.prf", profile(silent) + "SPS-Timeout: 1200\r\n");
  const RunResult slow = installation.run({"Plant.prf", "PduParams"});
  EXPECT_TRUE(slow.Out.starts_with("# Error: Unit Connection: SPS ")) << slow.Out;
  EXPECT_GE(slow.Seconds, 2 * 1.2) << "two attempts of 1.2 s each";

  // A port or time-out that is none stops the run as an invalid profile does.
  for (const std::string line : {"SPS-Port...: 0", "SPS-Port...: 65536", "SPS-Timeout: 50", "SPS-Timeout: x"}) {
    installation.file("Plant.prf", profile(forwarded) + line + "\r\n");
    const RunResult invalid = installation.run({"Plant.prf", "PduParams"});
    EXPECT_EQ(invalid.Out, "Error 1007: Profile Parameters invalid...\r\n") << line;
    EXPECT_NE(invalid.Err.find(line.substr(0, 13)), std::string::npos) << invalid.Err;
  }
}

// --- the PLC status group -----------------------------------------------------

// The Connect Time's value, checked to be whole milliseconds under a second on
// loopback, then shown as "(ms)" so that the rest compares byte for byte.
std::string withConnectTime(std::string document, const std::regex& value) {
  std::smatch found;
  if (!std::regex_search(document, found, value)) {
    ADD_FAILURE() << "no Connect Time in\n" << document;
    return document;
  }
  EXPECT_LT(std::stoi(found[2]), 1000) << "a connection on loopback takes well under a second";
  return found.prefix().str() + found[1].str() + "(ms)" + found[3].str() + found.suffix().str();
}

std::string statusGroup(const std::string& marker, int status) {
  const std::string v = std::to_string(status);
  if (marker == "Velkast.Prtg")
    return "\r\n<Result><Channel>PLC Status</Channel>\r\n<ValueLookup>velkast.plcstatus</ValueLookup>\r\n<Value>" + v +
           "</Value></Result>\r\n"
           "\r\n<Result><Channel>Connect Time</Channel>\r\n<Unit>TimeResponse</Unit>\r\n<Value>(ms)</Value></Result>\r\n"
           "\r\n<Result><Channel>Negotiated PDU Length</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>Bytes</CustomUnit>\r\n<Value>480</Value></Result>\r\n"
           "\r\n<Text>(SPS) Press 3: PLC-Status (6ES7 315-2EH14-0AB0 V32.9.9)</Text>\r\n";
  if (marker == "Velkast.Orion")
    return "Message.PLC_Status: PLC Status (#)\r\nStatistic.PLC_Status: " + v + "\r\n\r\n"
           "Message.Connect_Time: Connect Time (mSec)\r\nStatistic.Connect_Time: (ms)\r\n\r\n"
           "Message.Negotiated_PDU_Length: Negotiated PDU Length (Bytes)\r\nStatistic.Negotiated_PDU_Length: 480\r\n\r\n"
           "# (SPS) Press 3: PLC-Status (6ES7 315-2EH14-0AB0 V32.9.9)\r\n";
  return "ConText.PLC_Status " + v + ", <PLC Status (#)>\r\nConText.Connect_Time (ms), <Connect Time (mSec)>\r\n"
         "ConText.Negotiated_PDU_Length 480, <Negotiated PDU Length (Bytes)>\r\n"
         "# (SPS) Press 3: PLC-Status (6ES7 315-2EH14-0AB0 V32.9.9)\r\n";
}

const std::regex kConnectTime[] = {
    std::regex("(<Channel>Connect Time</Channel>\r\n<Unit>TimeResponse</Unit>\r\n<Value>)([0-9]+)(</Value>)"),
    std::regex("(Statistic.Connect_Time: )([0-9]+)(\r\n)"),
    std::regex("(ConText.Connect_Time )([0-9]+)(, )"),
};

TEST_F(ProgramTest, PlcStatusGroupInRunAndStopInEachDialect) {
  const std::string stopped = setting().address(loopback::kFirstOwnPeer + 1);
  BackgroundProgram stoppedPlc({setting().PlcSim, stopped, "120", "stop"});
  const std::tuple<std::string, std::string, const std::regex&> dialects[] = {
      {"Velkast.Prtg", "\r\n<Prtg>\r\n", kConnectTime[0]},
      {"Velkast.Orion", "", kConnectTime[1]},
      {"Velkast.ConText", "", kConnectTime[2]}};
  for (const auto& [marker, header, connectTime] : dialects) {
    for (const auto& [address, status] : {std::pair{setting().Plc, 8}, std::pair{stopped, 4}}) {
      fs::remove_all(root);
      const Installation installation = install(LibraryKind::Real, marker);
      installation.file("Plant.prf", profile(address));
      const RunResult result = installation.run({"Plant.prf", "PlcStatus"});
      const std::string footer = marker == "Velkast.Prtg" ? "\r\n</Prtg>\r\n\r\n" : "\r\n";
      EXPECT_EQ(withConnectTime(result.Out, connectTime), header + statusGroup(marker, status) + footer)
          << marker << " " << status << ": a CPU in STOP is a value, not an error";
    }
  }
}

TEST_F(ProgramTest, PlcStatusGroupComesAfterTheOtherTwoUnchanged) {
  const Installation installation = install(LibraryKind::Real);
  installation.file("Plant.prf", profile(setting().Plc));
  const RunResult result = installation.run({"Plant.prf", "PlcStatus", "PduParams", "Connection"});
  const std::string twoGroups = kPrtgBothGroups.substr(0, kPrtgBothGroups.size() - std::string("\r\n</Prtg>\r\n\r\n").size());
  EXPECT_EQ(withConnectTime(result.Out, kConnectTime[0]),
            twoGroups + statusGroup("Velkast.Prtg", 8) + "\r\n</Prtg>\r\n\r\n");
  EXPECT_TRUE(wellFormedXml(result.Out));

  // Orion's ten channels are the first of the run: the status group does not fit behind the other two.
  fs::remove(installation.Folder / "Velkast.Prtg");
  installation.file("Velkast.Orion", "");
  EXPECT_EQ(installation.run({"Plant.prf", "PlcStatus", "PduParams", "Connection"}).Out,
            kOrionBothGroups.substr(0, kOrionBothGroups.size() - 2) + "# (SPS) Press 3: PLC-Status (6ES7 315-2EH14-0AB0 V32.9.9)\r\n\r\n");
}

TEST_F(ProgramTest, PlcStatusGroupOfAPlcThatIsNotThere) {
  const Installation installation = install(LibraryKind::Real, "Velkast.ConText");
  installation.file("Gone.prf", profile(setting().address(loopback::kNoPlc)));
  const RunResult result = installation.run({"Gone.prf", "PlcStatus"});
  EXPECT_TRUE(result.Out.starts_with("# Error: Unit Connection: SPS ")) << result.Out;
  EXPECT_EQ(result.Out.find("PLC"), std::string::npos) << "none of the group's channels, no summary";
}

TEST_F(ProgramTest, PlcStatusGroupTheLogoWay) {
  const Installation installation = install(LibraryKind::Real, "Velkast.ConText");
  installation.file("Logo.prf", profile(setting().Plc, "LOGO!"));
  EXPECT_EQ(withConnectTime(installation.run({"Logo.prf", "PlcStatus"}).Out, kConnectTime[2]),
            statusGroup("Velkast.ConText", 8) + "\r\n");
}

// The PRTG value lookup that the release ships: well-formed, with the id the
// program writes and a state for each value it writes.
TEST_F(ProgramTest, PrtgValueLookupMatchesWhatTheProgramWrites) {
  const std::string lookup = contentOf(fs::path(setting().SourceDir) / "packaging/lookups/velkast.plcstatus.ovl");
  ASSERT_TRUE(wellFormedXml(lookup)) << lookup;
  const Installation installation = install(LibraryKind::Real);
  installation.file("Plant.prf", profile(setting().Plc));
  const std::string document = installation.run({"Plant.prf", "PlcStatus"}).Out;
  EXPECT_EQ(xpath(lookup, "string(/ValueLookup/@id)"), xpath(document, "string(//Result[Channel='PLC Status']/ValueLookup)"));
  const std::tuple<int, std::string, std::string> states[] = {{8, "Ok", "Run"}, {4, "Error", "Stop"}, {0, "Warning", "Unknown"}};
  for (const auto& [value, state, text] : states) {
    const std::string entry = "/ValueLookup/Lookups/SingleInt[@value='" + std::to_string(value) + "']";
    EXPECT_EQ(xpath(lookup, "string(" + entry + "/@state)"), state) << value;
    EXPECT_EQ(xpath(lookup, "string(" + entry + ")"), text) << value;
  }
  EXPECT_EQ(xpath(lookup, "count(/ValueLookup/Lookups/SingleInt)"), "3");
}

}  // namespace
}  // namespace velkast::testing
