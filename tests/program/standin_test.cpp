// The real velkast binary with the scripted stand-in library: the faults a
// real PLC cannot be made to show, and the exact order of library calls.
#include <gtest/gtest.h>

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

std::vector<std::string> without(std::vector<std::string> lines, const std::string& prefix) {
  std::erase_if(lines, [&](const std::string& line) { return line.starts_with(prefix); });
  return lines;
}

const std::string kProfile =
    profileText({.Address = "10.1.2.3", .Type = "S7 - 400", .ConnectionType = "S7", .Description = "Kiln"});
const std::string kLogoProfile = profileText({.Address = "10.1.2.4", .Slot = "0", .Type = "LOGO!", .Description = "Pump",
                                              .LocalTsap = "02.00", .RemoteTsap = "20.00"});

struct StandInRun : ::testing::Test {
  TempFolder temp;
  fs::path root = temp.path;
  fs::path log = root / "calls.log";
  Installation installation{root / "install", LibraryKind::StandIn};
  RunResult result;
  std::vector<std::string> trace;

  void SetUp() override {
    installation.file("Velkast.ConText", "");
    installation.file("Kiln.prf", kProfile);
    installation.file("Pump.prf", kLogoProfile);
  }
  void run(const std::string& profileName, const std::string& script, const std::string& switches = "PduParams") {
    fs::remove(log);
    std::vector<std::string> arguments = {profileName};
    std::istringstream words(switches + " Profiler.Prf");
    for (std::string word; words >> word;) arguments.push_back(word);
    result = installation.runWith(
        {.Arguments = arguments, .Script = script.empty() ? "# defaults\n" : script, .Log = log});
    trace = traceMessages(installation.read("Profiler.Trc"));
    if (result.Out.empty()) ADD_FAILURE() << "the run wrote nothing: " << result.summary();
  }
  void usePrtg() {
    fs::remove(installation.Folder / "Velkast.ConText");
    installation.file("Velkast.Prtg", "");
  }
  std::vector<std::string> calls() const { return linesOf(log); }
};

const std::string kCpChannels =
    "ConText.Max_PDU_Length 2048, <Max PDU Length (Bytes)>\r\n"
    "ConText.Max_Connections 1024, <Max Connections (#)>\r\n"
    "ConText.Max_MPI_Rate 12000, <Max MPI Rate (K-Bps)>\r\n"
    "ConText.Max_Bus_Rate 187, <Max Bus Rate (K-Bps)>\r\n";

TEST_F(StandInRun, CallOrderOfTheS7Way) {
  run("Kiln.prf", "", "PduParams Connection");
  EXPECT_EQ(result.ExitCode, 0);
  std::vector<std::string> expected = {
      "Cli_Create",         "Cli_SetConnectionType 3", "Cli_ConnectTo 10.1.2.3 0 2", "Cli_GetConnected",
      "Cli_GetPduLength",   "Cli_GetPlcDateTime",      "Cli_GetCpInfo"};
  for (int n = 2; n <= 10; ++n) expected.push_back("Cli_GetParam " + std::to_string(n));
  expected.push_back("Cli_Disconnect");
  expected.push_back("Cli_Destroy");
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(trace.at(4), "SPS Connection-Type: S7 Basic");
  EXPECT_EQ(trace.at(9), "PDU Date/Time: 18.01.22 13:05");
}

TEST_F(StandInRun, CallOrderOfTheLogoWay) {
  run("Pump.prf", "");
  EXPECT_EQ(calls(), (std::vector<std::string>{"Cli_Create", "Cli_SetConnectionParams 10.1.2.4 512 8192",
                                               "Cli_Connect", "Cli_GetPduLength", "Cli_GetCpInfo",
                                               "Cli_Disconnect", "Cli_Destroy"}));
  EXPECT_EQ(result.Out, kCpChannels + "# (SPS) Pump: PDU-Parameters (PDU)\r\n\r\n");
}

TEST_F(StandInRun, UnconnectedFirstAttemptIsRetriedOnce) {
  const std::string scripts[] = {
      "Cli_ConnectTo result=0x00020000 connected=0\n",  // refused, not connected
      "Cli_ConnectTo result=0 connected=0\n",           // result 0, but the connected test fails
      "Cli_GetConnected result=5 flag=1\n",             // the test itself fails
  };
  for (const auto& script : scripts) {
    run("Kiln.prf", script);
    EXPECT_EQ(result.Out, kCpChannels + "# (SPS) Kiln: PDU-Parameters (PDU)\r\n\r\n") << script;
    const auto connects = calls();
    EXPECT_EQ(std::count(connects.begin(), connects.end(), "Cli_ConnectTo 10.1.2.3 0 2"), 2) << script;
    EXPECT_EQ(std::count(connects.begin(), connects.end(), "Cli_GetConnected"), 1) << "the test is not repeated";
    EXPECT_EQ(trace.at(5), "SPS Connection failed - Retry");
    EXPECT_EQ(trace.at(6), "SPS Unit Connection: OK");
    EXPECT_GE(result.Seconds, 1.95) << "the retry waits two seconds";
  }
}

TEST_F(StandInRun, FailedConnectionWhileConnectedIsNotRetried) {
  run("Kiln.prf", "Cli_ConnectTo result=0x00300000 connected=1\nCli_ErrorText text=  CPU : Address out of range  \n");
  EXPECT_EQ(result.Out, "# Error: Unit Connection: SPS CPU : Address out of range\r\n\r\n");
  EXPECT_EQ(calls(), (std::vector<std::string>{"Cli_Create", "Cli_SetConnectionType 3", "Cli_ConnectTo 10.1.2.3 0 2",
                                               "Cli_GetConnected", "Cli_ErrorText 3145728", "Cli_Destroy"}))
      << "no retry, no disconnect after a failed connection";
  EXPECT_EQ(trace.at(5), "SPS Unit Connection --> SPS CPU : Address out of range");
  EXPECT_EQ(trace.at(6), "SPS Ending Connection...");
}

TEST_F(StandInRun, NegativeCodesAndMissingErrorTexts) {
  run("Pump.prf", "Cli_Connect result=-7\n");
  EXPECT_EQ(result.Out, "# Error: Unit Connection: SPS Library Error (-1)\r\n\r\n");
  EXPECT_EQ(without(calls(), "Cli_ErrorText"), calls()) << "a negative code asks the library for no text";
  run("Pump.prf", "Cli_Connect result=9\nCli_ErrorText result=1\n");
  EXPECT_EQ(result.Out, "# Error: Unit Connection: SPS LIB : Error getting text\r\n\r\n");
}

TEST_F(StandInRun, FailedReadsLeaveTheirRecordsAndNoSummary) {
  run("Kiln.prf",
      "Cli_GetCpInfo result=0x00500000\nCli_GetParam\nCli_GetParam result=-2\nCli_GetParam value=70000\n"
      "Cli_GetParam\nCli_GetParam value=0x12345678\n",
      "PduParams Connection");
  EXPECT_EQ(result.Out,
            "# Error: CP Info: SPS Stand-in error 5242880\r\n"
            "ConText.Socket_Remote_Port 102, <Socket Remote Port (#)>\r\n"
            "# Error: Get Param: SPS Library Error (-1)\r\n"
            "ConText.Socket_Send_TimeOut 4464, <Socket Send TimeOut (mSec)>\r\n"
            "ConText.Socket_Recv_TimeOut 3000, <Socket Recv TimeOut (mSec)>\r\n"
            "ConText.Socket_Worker_Interval 22136, <Socket Worker Interval (#)>\r\n"
            "ConText.IsoTcp_Source_Reference 256, <IsoTcp Source Reference (#)>\r\n"
            "ConText.IsoTcp_Dest._Reference 0, <IsoTcp Dest. Reference (#)>\r\n"
            "ConText.IsoTcp_Source_Tsap 256, <IsoTcp Source Tsap (#)>\r\n"
            "ConText.Initial_Pdu_length_request 480, <Initial Pdu length request (Bytes)>\r\n"
            "\r\n");
  EXPECT_NE(std::find(trace.begin(), trace.end(), "SPS Get Param --> SPS Library Error (-1)"), trace.end());
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "DMP Param.: 03"), 0) << "no dump for a failed read";
  // Parameter 6 writes four bytes, parameter 7 two: bytes 2 and 3 stay in the buffer.
  const auto param7 = std::find(trace.begin(), trace.end(), "DMP Param.: 07");
  ASSERT_NE(param7, trace.end());
  EXPECT_EQ(*(param7 + 1), "DMP 00 01 34 12 00 00 00 00 00 00 00 00 00 00 00 00   ..4.............");
}

TEST_F(StandInRun, FaultOrExceptionInTheClockReadAbortsTheRun) {
  const std::pair<std::string, std::string> cases[] = {
      {"Cli_GetPlcDateTime fault=1\n", "velkast: the library faulted inside Cli_GetPlcDateTime\n"},
      {"Cli_GetPlcDateTime throw=1\n",
       "velkast: the library let an exception out of Cli_GetPlcDateTime: stand-in exception in Cli_GetPlcDateTime\n"},
  };
  for (const auto& [script, reason] : cases) {
    run("Kiln.prf", script, "PduParams Connection");
    EXPECT_EQ(result.ExitCode, 0) << script;
    EXPECT_EQ(result.Out, "# Error: Error 1008: SPS Date/Time failed...\r\n") << script;
    EXPECT_TRUE(result.Err.starts_with(reason)) << result.Err << ": the reason names the call and the fault";
    EXPECT_EQ(calls(), (std::vector<std::string>{"Cli_Create", "Cli_SetConnectionType 3",
                                                 "Cli_ConnectTo 10.1.2.3 0 2", "Cli_GetConnected",
                                                 "Cli_GetPduLength", "Cli_GetPlcDateTime"}))
        << "a library that faulted is not called again";
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[trace.size() - 2], "SPS Error 1008: SPS Date/Time failed...");
    EXPECT_EQ(trace.back(), "SPS Ending Connection...");
  }
  usePrtg();
  run("Kiln.prf", "Cli_GetPlcDateTime fault=1\n");
  EXPECT_EQ(result.Out, "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>Error 1008: SPS Date/Time failed...</Text>\r\n\r\n</Prtg>\r\n");
}

TEST_F(StandInRun, FailedClockCodeShowsTheZeroDate) {
  run("Kiln.prf", "Cli_GetPlcDateTime result=3\n");
  EXPECT_EQ(trace.at(9), "PDU Date/Time: 30.12.99 00:00");
  EXPECT_EQ(result.Out, kCpChannels + "# (SPS) Kiln: PDU-Parameters (PDU)\r\n\r\n");
}

TEST_F(StandInRun, UnknownConnectionTypeShowsItsNumber) {
  installation.file("Odd.prf", "IP-Addr....: 10.1.2.3\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\nSPS-ConTyp.: x\r\n");
  run("Odd.prf", "");
  EXPECT_EQ(trace.at(4), "SPS Connection-Type: 0");
  EXPECT_EQ(calls().at(1), "Cli_SetConnectionType 0");
}

// A fault inside any other library call, or an exception out of it, ends the
// run through its fatal end: a complete document whose record names the
// function. The library is not called again after it faulted: its state can
// no longer be trusted.
TEST_F(StandInRun, FaultInsideALibraryCallEndsTheDocumentNamingIt) {
  usePrtg();
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"Cli_ConnectTo", "Cli_ConnectTo fault=1\n", "Cli_ConnectTo 10.1.2.3 0 2"},
      {"Cli_GetCpInfo", "Cli_GetCpInfo fault=1\n", "Cli_GetCpInfo"},
      {"Cli_GetParam", "Cli_GetParam\nCli_GetParam\nCli_GetParam fault=1\n", "Cli_GetParam 4"},
      {"Cli_Disconnect", "Cli_Disconnect fault=1\n", "Cli_Disconnect"},
      {"Cli_GetCpInfo", "Cli_GetCpInfo throw=1\nCli_Disconnect fault=1\n", "Cli_GetCpInfo"},
  };
  for (const auto& [function, script, lastCall] : cases) {
    run("Kiln.prf", script, "PduParams Connection");
    const std::string record = "<Error>1</Error>\r\n<Text>SPS Library fault in " + function + "</Text>\r\n\r\n</Prtg>\r\n";
    EXPECT_EQ(result.ExitCode, 0) << script << result.summary();
    EXPECT_TRUE(result.Out.starts_with("\r\n<Prtg>\r\n") && result.Out.ends_with(record)) << script << result.Out;
    EXPECT_TRUE(wellFormedXml(result.Out)) << script << result.Out;
    EXPECT_EQ(calls().back(), lastCall) << script << ": the faulting call is the library's last";
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace.at(trace.size() - 2), "SPS SPS Library fault in " + function);
    EXPECT_EQ(trace.back(), "SPS Ending Connection...");
    EXPECT_NE(result.Err.find(function), std::string::npos) << "standard error names the call: " << result.Err;
  }
  // The fault in the disconnect comes after every read: all the channels stand.
  run("Kiln.prf", "Cli_Disconnect fault=1\n", "PduParams Connection");
  EXPECT_EQ(occurrences(result.Out, "<Result>"), 13);
  EXPECT_NE(result.Out.find("<Text>(SPS) Kiln: PDU-Parameters (PDU)</Text>"), std::string::npos);
  EXPECT_NE(result.Out.find("<Text>(SPS) Kiln: Connection-Parameter(s)</Text>"), std::string::npos);
}

// Whatever the library does, a run ends 30 s after its start, with a complete document.
TEST_F(StandInRun, RunThatOutlastsItsDeadlineEndsWithItsRecord) {
  usePrtg();
  run("Kiln.prf", "Cli_GetParam delay=45000\n", "PduParams Connection");
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_GE(result.Seconds, 29.5);
  EXPECT_LT(result.Seconds, 40.0) << "the deadline of 30 s, and time to start the process";
  EXPECT_TRUE(result.Out.ends_with("<Text>(SPS) Kiln: PDU-Parameters (PDU)</Text>\r\n<Error>1</Error>\r\n"
                                   "<Text>Error 1010: Run time exceeded 30 s...</Text>\r\n\r\n</Prtg>\r\n"))
      << result.Out;
  EXPECT_TRUE(wellFormedXml(result.Out));
  EXPECT_EQ(trace.back(), "SPS Error 1010: Run time exceeded 30 s...");
}

// The library gets the address a person reads in the profile, and no attempt
// at all when the profile's address is none; the trace keeps the profile's text.
TEST_F(StandInRun, AddressesMeanWhatAPersonReads) {
  installation.file("Zeros.prf", "IP-Addr....: 192.168.000.010\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\n");
  run("Zeros.prf", "");
  EXPECT_EQ(calls().at(2), "Cli_ConnectTo 192.168.0.10 0 2") << "decimal, not octal 192.168.0.8";
  EXPECT_EQ(trace.at(2), "QIB IP=192.168.000.010,SPS=");
  EXPECT_EQ(trace.at(6), "SPS Connected: 192.168.000.010 Rack=0, Slot=2");
  for (const std::string address : {"127.1", "plc.local", "0x0a.0.0.1", "10.0.0.1 x"}) {
    installation.file("Odd.prf", profileText({.Address = address}));
    run("Odd.prf", "Cli_ErrorText text=TCP : Invalid address\n");
    EXPECT_EQ(result.Out, "# Error: Unit Connection: SPS TCP : Invalid address\r\n\r\n") << address;
    EXPECT_EQ(calls(), (std::vector<std::string>{"Cli_Create", "Cli_SetConnectionType 1", "Cli_ErrorText 12001",
                                                 "Cli_Destroy"}))
        << address << ": no connection attempt, no retry";
    EXPECT_LT(result.Seconds, 1.9) << "no retry wait";
  }
}

// --- the PLC status group -----------------------------------------------------

TEST_F(StandInRun, PlcStatusGroupReadsAfterTheOtherGroups) {
  run("Kiln.prf", "Cli_ConnectTo delay=300\n", "PlcStatus PduParams");
  const auto log = calls();
  const std::vector<std::string> tail(log.end() - 5, log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Cli_GetCpInfo", "Cli_GetPlcStatus", "Cli_GetOrderCode", "Cli_Disconnect",
                                            "Cli_Destroy"}))
      << "the negotiated PDU length is the one the connection read";
  std::smatch time;
  ASSERT_TRUE(std::regex_search(result.Out, time, std::regex("ConText.Connect_Time ([0-9]+), <Connect Time \\(mSec\\)>")))
      << result.Out;
  EXPECT_GE(std::stoi(time[1]), 300) << "the connection's own time, measured around the call that connects";
  EXPECT_TRUE(result.Out.ends_with("ConText.Negotiated_PDU_Length 480, <Negotiated PDU Length (Bytes)>\r\n"
                                   "# (SPS) Kiln: PLC-Status (6ES7 315-2EH14-0AB0 V3.2.6)\r\n\r\n")) << result.Out;
  const auto status = std::find(trace.begin(), trace.end(), "SPS PLC Status: OK");
  ASSERT_NE(status, trace.end());
  EXPECT_EQ(*(status + 1), "SPS Order Code: OK");
}

TEST_F(StandInRun, PlcStatusGroupWithFailedReads) {
  // A failed status read is an error record, and the group has no summary ...
  run("Kiln.prf", "Cli_GetPlcStatus result=0x00500000\n", "PlcStatus");
  EXPECT_EQ(std::regex_replace(result.Out, std::regex("Time [0-9]+,"), "Time (ms),"),
            "# Error: PLC Status: SPS Stand-in error 5242880\r\n"
            "ConText.Connect_Time (ms), <Connect Time (mSec)>\r\n"
            "ConText.Negotiated_PDU_Length 480, <Negotiated PDU Length (Bytes)>\r\n\r\n");
  const auto log = calls();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Cli_GetOrderCode"), 0);
  EXPECT_NE(std::find(trace.begin(), trace.end(), "SPS PLC Status --> SPS Stand-in error 5242880"), trace.end());
  // ... a failed order-code read is only traced: the summary leaves out the CPU.
  run("Kiln.prf", "Cli_GetOrderCode result=0x00500000\n", "PlcStatus");
  EXPECT_TRUE(result.Out.ends_with("# (SPS) Kiln: PLC-Status\r\n\r\n")) << result.Out;
  EXPECT_EQ(result.Out.find("Error"), std::string::npos);
  EXPECT_NE(std::find(trace.begin(), trace.end(), "SPS Order Code --> SPS Stand-in error 5242880"), trace.end());
  // A CPU in STOP, or one whose status is unknown, is a value.
  for (const int status : {4, 0}) {
    run("Kiln.prf", "Cli_GetPlcStatus status=" + std::to_string(status) + "\n", "PlcStatus");
    EXPECT_TRUE(result.Out.starts_with("ConText.PLC_Status " + std::to_string(status) + ", <PLC Status (#)>\r\n"));
    EXPECT_NE(result.Out.find("# (SPS) Kiln: PLC-Status (6ES7 315-2EH14-0AB0 V3.2.6)"), std::string::npos);
  }
}

}  // namespace
}  // namespace velkast::testing
