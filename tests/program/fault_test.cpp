// Runs against a PLC that misbehaves (faultpeer): whatever the peer does, the
// run ends by itself with exit code 0, a complete document in its dialect with
// the library's error text and no summary, within the time the library's
// time-outs and the run's own waits add up to.
#include <gtest/gtest.h>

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
  const char* FailingStep;  // the error record's operation
  int Index;                // the peer listens on host kFirstFaultPeer + Index of the block
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.Mode; }

// The longest a run may take: each connection attempt may wait out a connect
// and one receive; the S7 way tries twice with the retry wait between; a
// failure after the connection costs one receive time-out more.
int boundMilliseconds(const Fault& fault, bool logo, bool traced) {
  const bool inConnection = std::string(fault.FailingStep) == "Unit Connection";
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
    const std::string record = std::string(fault.FailingStep) + ": SPS ";
    const std::size_t recordAt = result.Out.find(record);
    EXPECT_NE(recordAt, std::string::npos) << label << "\n" << result.Out;
    EXPECT_EQ(result.Out.find("LIB : Error getting text"), std::string::npos) << label;
    EXPECT_EQ(result.Out.find("PDU-Parameters (PDU)"), std::string::npos) << label << ": no summary";
    EXPECT_EQ(result.Out.find("Connection-Parameter(s)"), std::string::npos) << label << ": no summary";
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
    const std::string shown = recordAt == std::string::npos
                                  ? std::string("(no error record)")
                                  : result.Out.substr(recordAt, result.Out.find_first_of("<\r", recordAt) - recordAt);
    std::printf("[ fault    ] %-40s %6.2f s (bound %5.2f s) %s\n", label.c_str(), result.Seconds, bound, shown.c_str());
  }
  fs::remove_all(root);
}

const Fault kFaults[] = {
    {"silent", "Unit Connection", 0}, {"close", "Unit Connection", 1},     {"reset", "Unit Connection", 2},
    {"stall", "CP Info", 3},          {"random", "Unit Connection", 4},    {"truncated", "Unit Connection", 5},
    {"oversized", "CP Info", 6},
};

INSTANTIATE_TEST_SUITE_P(Modes, FaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.Mode); });

}  // namespace
}  // namespace velkast::testing
