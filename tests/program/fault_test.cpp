// Runs against a PLC that misbehaves (faultpeer): whatever the peer does, the
// run ends by itself with exit code 0, a complete document in its dialect with
// the library's error text and no summary, within the time the library's
// time-outs and the run's own waits add up to. The attacks on Snap7 itself
// (fragment bombs, endless SZL slices, junk that stalled its purge, slow
// fragments, short SZL answers) end so through the project's patches to the
// library alone, not through any deadline of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "product.h"
#include "support/loopback.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

const ProductSetting& setting() { return ProductSetting::get(); }

// Snap7's defaults and the run's waits, in milliseconds.
constexpr int kPing = 750;         // connect and ping time-out
constexpr int kReceive = 3000;     // receive time-out: each unanswered request
constexpr int kRetryWait = 2000;   // the run's wait before its one retry (S7 way only)
constexpr int kFinalWait = 1000;   // the run's last wait, left out when traced

struct Fault {
  const char* Mode;
  const char* FailingStep;  // the error record's operation; nullptr: no step fails, every channel is read
  int Index;                // the peer listens on host kFirstFaultPeer + Index of the block
  const char* Text;         // the library's error text in the record, where the mode decides it
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.Mode; }

// The longest a run may take: each connection attempt may wait out a connect
// and one receive; the S7 way tries twice with the retry wait between; a
// failure after the connection costs one receive time-out more.
int boundMilliseconds(const Fault& fault, bool logo, bool traced) {
  const bool inConnection = fault.FailingStep && std::string(fault.FailingStep) == "Unit Connection";
  const int attempts = inConnection && !logo ? 2 : 1;
  int bound = attempts * (kPing + kReceive) + (attempts - 1) * kRetryWait;
  if (!inConnection) bound += kReceive;
  return bound + (traced ? 0 : kFinalWait);
}

bool wellFormedXml(const fs::path& file) {
  const std::string command = "xmllint --noout '" + file.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

class FaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultTest, EndsByItselfWithACompleteDocument) {
  const Fault& fault = GetParam();
  const std::string address = setting().address(loopback::kFirstFaultPeer + fault.Index);
  const fs::path root = fs::temp_directory_path() / ("velkast-fault-" + std::string(fault.Mode));
  fs::remove_all(root);
  BackgroundProgram peer({setting().FaultPeer, address, fault.Mode, "300", setting().Plc});

  struct Case {
    bool Logo;
    bool Traced;
    const char* Marker;
  };
  const Case cases[] = {{false, true, "Velkast.Prtg"}, {false, false, "Velkast.Orion"},
                        {true, true, "Velkast.ConText"}, {true, false, "Velkast.Prtg"}};
  for (const Case& c : cases) {
    const std::string label = std::string(fault.Mode) + (c.Logo ? " LOGO!" : " S7") + (c.Traced ? " traced " : " ") + c.Marker;
    fs::remove_all(root);
    Installation installation(root / "install", LibraryKind::Real);
    installation.file(c.Marker, "");
    installation.file("F.prf", "IP-Addr....: " + address + "\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\nSPS-Type...: " +
                                   (c.Logo ? "LOGO!" : "S7 - 300") +
                                   "\r\nSPS-Local..: 02.00\r\nSPS-Remote.: 02.00\r\nDescription: F\r\n");
    std::vector<std::string> arguments = {"F.prf", "PduParams", "Connection"};
    if (c.Traced) arguments.push_back("Profiler.Prf");
    const RunResult result = installation.run(arguments);

    EXPECT_EQ(result.ExitCode, 0) << label;
    const std::string record =
        fault.FailingStep ? std::string(fault.FailingStep) + ": SPS " + (fault.Text ? fault.Text : "") : "SPS ";
    const std::size_t recordAt = result.Out.find(record);
    EXPECT_EQ(result.Out.find("LIB : Error getting text"), std::string::npos) << label;
    if (fault.FailingStep) {
      EXPECT_NE(recordAt, std::string::npos) << label << ": the record " << record << "\n" << result.Out;
      EXPECT_EQ(result.Out.find("PDU-Parameters (PDU)"), std::string::npos) << label << ": no summary";
      EXPECT_EQ(result.Out.find("Connection-Parameter(s)"), std::string::npos) << label << ": no summary";
    } else {
      EXPECT_EQ(recordAt, std::string::npos) << label << ": no error record\n" << result.Out;
      EXPECT_NE(result.Out.find("Max PDU Length"), std::string::npos) << label << ": the CP limits";
      EXPECT_NE(result.Out.find("2048"), std::string::npos) << label << ": plcsim's PDU limit";
      EXPECT_NE(result.Out.find("PDU-Parameters (PDU)"), std::string::npos) << label << ": the PDU summary";
      EXPECT_NE(result.Out.find("Connection-Parameter(s)"), std::string::npos) << label << ": the connection summary";
    }
    if (std::string(c.Marker) == "Velkast.Prtg") {
      EXPECT_TRUE(result.Out.ends_with("\r\n</Prtg>\r\n\r\n")) << label << "\n" << result.Out;
      std::ofstream(root / "document.xml", std::ios::binary) << result.Out;
      EXPECT_TRUE(wellFormedXml(root / "document.xml")) << label << "\n" << result.Out;
    } else {
      EXPECT_TRUE(result.Out.ends_with("\r\n\r\n")) << label << ": the footer's empty line ends it";
    }
    const double bound = boundMilliseconds(fault, c.Logo, c.Traced) / 1000.0;
    // A loose upper bound: half as much again, and time to start the process.
    EXPECT_LT(result.Seconds, bound * 1.5 + 3.0) << label << " (bound " << bound << " s)";
    const std::string shown = !fault.FailingStep || recordAt == std::string::npos
                                  ? std::string("(no error record)")
                                  : result.Out.substr(recordAt, result.Out.find_first_of("<\r", recordAt) - recordAt);
    std::printf("[ fault    ] %-40s %6.2f s (bound %5.2f s) %s\n", label.c_str(), result.Seconds, bound, shown.c_str());
  }
  fs::remove_all(root);
}

constexpr const char* kBadPdu = "ISO : Bad PDU format";
constexpr const char* kRecvTimedOut = "ISO : An error occurred during recv TCP : Connection timed out";

const Fault kFaults[] = {
    {"silent", "Unit Connection", 0}, {"close", "Unit Connection", 1},     {"reset", "Unit Connection", 2},
    {"stall", "CP Info", 3},          {"random", "Unit Connection", 4},    {"truncated", "Unit Connection", 5},
    {"oversized", "CP Info", 6},
    // The attacks on Snap7 1.4 that its patches turn into the library's own errors.
    {"fragments", "Unit Connection", 7, "ISO : The sum of fragments data exceded maximum packet size"},
    {"szl-slices", "CP Info", 8, "CLI : Invalid data size received"},
    {"junk-at-connect", "Unit Connection", 9, kBadPdu},
    {"junk-at-disconnect", nullptr, 10},
    {"slow-fragments", "Unit Connection", 11, kRecvTimedOut},
    {"szl-length-0", "CP Info", 12, kBadPdu},
    {"szl-length-3", "CP Info", 13, kBadPdu},
    {"szl-length-4", "CP Info", 14, kBadPdu},
    {"szl-length-5", "CP Info", 15, kBadPdu},
};

INSTANTIATE_TEST_SUITE_P(Modes, FaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) {
                           std::string name = info.param.Mode;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace velkast::testing
