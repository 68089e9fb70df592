// The real velkast binary with the scripted stand-in library: the faults a
// real PLC cannot be made to show, and the exact order of library calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "product.h"
#include "support/trace_messages.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> fileLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> result;
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::vector<std::string> without(std::vector<std::string> lines, const std::string& prefix) {
  std::erase_if(lines, [&](const std::string& line) { return line.starts_with(prefix); });
  return lines;
}

const std::string kProfile =
    "IP-Addr....: 10.1.2.3\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\nSPS-Type...: S7 - 400\r\nSPS-ConTyp.: S7\r\n"
    "Description: Kiln\r\n";
const std::string kLogoProfile =
    "IP-Addr....: 10.1.2.4\r\nSPS-Rack...: 0\r\nSPS-Slot...: 0\r\nSPS-Type...: LOGO!\r\nSPS-Local..: 02.00\r\n"
    "SPS-Remote.: 20.00\r\nDescription: Pump\r\n";

struct StandInRun : ::testing::Test {
  fs::path root = fs::temp_directory_path() /
                  (std::string("velkast-standin-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path log = root / "calls.log";
  Installation installation{(fs::remove_all(root), root / "install"), LibraryKind::StandIn};
  RunResult result;
  std::vector<std::string> trace;

  void SetUp() override {
    installation.file("Velkast.ConText", "");
    installation.file("Kiln.prf", kProfile);
    installation.file("Pump.prf", kLogoProfile);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root);
  }
  void run(const std::string& profileName, const std::string& script, const std::string& switches = "PduParams") {
    fs::remove(log);
    std::vector<std::string> arguments = {profileName};
    std::istringstream words(switches + " Profiler.Prf");
    for (std::string word; words >> word;) arguments.push_back(word);
    result = installation.runWith(
        {.Arguments = arguments, .Script = script.empty() ? "# defaults\n" : script, .Log = log});
    trace = traceMessages(installation.read("Profiler.Trc"));
  }
  std::vector<std::string> calls() const { return fileLines(log); }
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
      "Cli_GetPduLength",   "Cli_GetPduLength",        "Cli_GetPlcDateTime",         "Cli_GetCpInfo"};
  for (int n = 2; n <= 10; ++n) expected.push_back("Cli_GetParam " + std::to_string(n));
  expected.push_back("Cli_Disconnect");
  expected.push_back("Cli_Destroy");
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(trace[4], "SPS Connection-Type: S7 Basic");
  EXPECT_EQ(trace[9], "PDU Date/Time: 18.01.22 13:05");
}

TEST_F(StandInRun, CallOrderOfTheLogoWay) {
  run("Pump.prf", "");
  EXPECT_EQ(calls(), (std::vector<std::string>{"Cli_Create", "Cli_SetConnectionParams 10.1.2.4 512 8192",
                                               "Cli_Connect", "Cli_GetPduLength", "Cli_GetPduLength",
                                               "Cli_GetCpInfo", "Cli_Disconnect", "Cli_Destroy"}));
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
    EXPECT_EQ(trace[5], "SPS Connection failed - Retry");
    EXPECT_EQ(trace[6], "SPS Unit Connection: OK");
    EXPECT_GE(result.Seconds, 1.95) << "the retry waits two seconds";
  }
}

TEST_F(StandInRun, FailedConnectionWhileConnectedIsNotRetried) {
  run("Kiln.prf", "Cli_ConnectTo result=0x00300000 connected=1\nCli_ErrorText text=  CPU : Address out of range  \n");
  EXPECT_EQ(result.Out, "# Error: Unit Connection: SPS CPU : Address out of range\r\n\r\n");
  EXPECT_EQ(calls(), (std::vector<std::string>{"Cli_Create", "Cli_SetConnectionType 3", "Cli_ConnectTo 10.1.2.3 0 2",
                                               "Cli_GetConnected", "Cli_ErrorText 3145728", "Cli_Destroy"}))
      << "no retry, no disconnect after a failed connection";
  EXPECT_EQ(trace[5], "SPS Unit Connection --> SPS CPU : Address out of range");
  EXPECT_EQ(trace[6], "SPS Ending Connection...");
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
  for (const std::string script : {"Cli_GetPlcDateTime fault=1\n", "Cli_GetPlcDateTime throw=1\n"}) {
    run("Kiln.prf", script, "PduParams Connection");
    EXPECT_EQ(result.ExitCode, 0) << script;
    EXPECT_EQ(result.Out, "# Error: Error 1008: SPS Date/Time failed...\r\n") << script;
    EXPECT_EQ(calls(), (std::vector<std::string>{"Cli_Create", "Cli_SetConnectionType 3",
                                                 "Cli_ConnectTo 10.1.2.3 0 2", "Cli_GetConnected",
                                                 "Cli_GetPduLength", "Cli_GetPduLength", "Cli_GetPlcDateTime",
                                                 "Cli_Disconnect", "Cli_Destroy"}));
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[trace.size() - 2], "SPS Error 1008: SPS Date/Time failed...");
    EXPECT_EQ(trace.back(), "SPS Ending Connection...");
  }
  fs::remove(installation.Folder / "Velkast.ConText");
  installation.file("Velkast.Prtg", "");
  run("Kiln.prf", "Cli_GetPlcDateTime fault=1\n");
  EXPECT_EQ(result.Out, "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>Error 1008: SPS Date/Time failed...</Text>\r\n\r\n</Prtg>\r\n");
}

TEST_F(StandInRun, FailedClockCodeShowsTheZeroDate) {
  run("Kiln.prf", "Cli_GetPlcDateTime result=3\n");
  EXPECT_EQ(trace[9], "PDU Date/Time: 30.12.99 00:00");
  EXPECT_EQ(result.Out, kCpChannels + "# (SPS) Kiln: PDU-Parameters (PDU)\r\n\r\n");
}

TEST_F(StandInRun, UnknownConnectionTypeShowsItsNumber) {
  installation.file("Odd.prf", "IP-Addr....: 10.1.2.3\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\nSPS-ConTyp.: x\r\n");
  run("Odd.prf", "");
  EXPECT_EQ(trace[4], "SPS Connection-Type: 0");
  EXPECT_EQ(calls()[1], "Cli_SetConnectionType 0");
}

}  // namespace
}  // namespace velkast::testing
