// Bad input and load: every run ends with a clear outcome and touches nothing
// else; many runs at once or in a row never cross to another PLC's values and
// leave no connection behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <random>
#include <set>

#include "product.h"
#include "support/documents.h"
#include "support/loopback.h"
#include "support/temp_folder.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.insert(entry.path().string());
  return names;
}

std::string goodProfile(const std::string& address, const std::string& description) {
  return profileText({.Address = address, .Description = description});
}

struct BadInput : ::testing::Test {
  TempFolder temp;
  fs::path root = temp.path;
  std::unique_ptr<Installation> installation;
  void SetUp() override {
    installation = std::make_unique<Installation>(root / "install", LibraryKind::Real);
    installation->file("Velkast.Prtg", "");
  }
  // Runs with a profile of the given bytes and checks that nothing else changed.
  RunResult runWithProfile(const std::string& bytes, std::vector<std::string> switches = {"PduParams", "Profiler.Prf"}) {
    installation->file("Bad.prf", bytes);
    const auto before = filesIn(installation->Folder);
    switches.insert(switches.begin(), "Bad.prf");
    RunResult result = installation->run(switches);
    auto after = filesIn(installation->Folder);
    after.erase((installation->Folder / "Profiler.Trc").string());
    EXPECT_EQ(after, before) << "the run touched no other file";
    EXPECT_EQ(result.ExitCode, 0);
    return result;
  }
};

const std::string kInvalid = prtgEarlyError("Error 1007: Profile Parameters invalid...");

TEST_F(BadInput, ProfilesOfRandomBytesNulBytesAndKeysWithoutValues) {
  std::mt19937 random(1234);
  std::string noise(65536, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  EXPECT_EQ(runWithProfile(noise).Out, kInvalid);
  EXPECT_EQ(runWithProfile(std::string(4096, '\0')).Out, kInvalid);
  EXPECT_EQ(runWithProfile("IP-Addr....: \r\nSPS-Rack...: \r\nSPS-Slot...: \r\nSPS-Type...: \r\nSPS-Local..: \r\n"
                           "SPS-Remote.: \r\nSPS-ConTyp.: \r\nSPS-Profile: \r\nDescription: \r\n").Out,
            kInvalid);
  EXPECT_FALSE(fs::exists(installation->Folder / "Profiler.Trc")) << "an early error is never traced";
}

TEST_F(BadInput, MegabyteLinesAreCutAndTheRunGoesOn) {
  const std::string megabyte(1 << 20, 'x');
  const RunResult result = runWithProfile("; " + megabyte + "\r\n" + goodProfile(setting().Plc, megabyte) +
                                          "SPS-Slot...: 2" + std::string(1 << 20, ' ') + "\r\nSPS-Slot...: 2\r\n");
  EXPECT_NE(result.Out.find("<Text>(SPS) " + std::string(99, 'x') + ": PDU-Parameters (PDU)</Text>"),
            std::string::npos) << result.Out.substr(0, 400);
}

// A profile of 3 GB is read as a stream of lines, in constant memory: within
// the deadline (it has no line end after its first, so the rest is one line
// cut at its first 112 bytes), or else it ends in the deadline's document.
TEST_F(BadInput, ThreeGigabyteProfileInConstantMemory) {
  {
    std::ofstream(installation->Folder / "Huge.prf") << "IP-Addr....: 10.0.0.1\r\nSPS-Rack...: 0\r\n";
  }
  fs::resize_file(installation->Folder / "Huge.prf", 3ull << 30);  // the rest is zeros, and takes no disk
  const RunResult result = installation->run({"Huge.prf", "PduParams"});
  fs::remove(installation->Folder / "Huge.prf");
  EXPECT_TRUE(result.Out == kInvalid || result.Out == prtgEarlyError("Error 1010: Run time exceeded 30 s..."))
      << result.Out << result.summary();
  EXPECT_EQ(result.ExitCode, 0);
  if (setting().Separator == '/' && !setting().Sanitized) {
    EXPECT_LT(result.PeakKiB, 64 * 1024);
  }
  std::printf("[ profile  ] 3 GiB read in %.1f s, peak memory %ld KiB\n", result.Seconds, result.PeakKiB);
}

TEST_F(BadInput, HugeAndEightBitArguments) {
  const std::string huge(10000, 'a');
  const RunResult long_ = runWithProfile(goodProfile(setting().Plc, "x"), {huge});
  EXPECT_EQ(long_.ExitCode, 0);
  EXPECT_TRUE(long_.Out.starts_with("\r\n<Prtg>\r\n")) << "a 10 000-character argument line is just long";
  const std::string eightBit = "Pl\xE4nt\xFF.prf";
  const RunResult high = installation->run({eightBit});
  // In the Prtg document the bytes that are no UTF-8 are read in the ANSI code
  // page. Under Wine they never reach the program: Wine turns an argument's
  // bytes that are no UTF-8 into U+FFFD on their way to the wide command line.
  const std::string name = setting().Separator == '/' ? "Pl&#228;nt&#255;.prf" : "Pl&#65533;nt&#65533;.prf";
  EXPECT_EQ(high.Out, prtgEarlyError("Error 1006: Profile " + installation->productPath() + setting().Separator +
                                     name + " missing..."));
  const RunResult missingHuge = installation->run({huge});
  EXPECT_EQ(missingHuge.ExitCode, 0);
  EXPECT_NE(missingHuge.Out.find("Error 1006: Profile "), std::string::npos);
}

TEST(Load, FiftyPlcsAtOnceNeverCrossOver) {
  if (setting().Separator != '/') GTEST_SKIP() << "run natively";
  const TempFolder temp;
  const fs::path& root = temp.path;
  std::vector<std::unique_ptr<BackgroundProgram>> plcs;
  std::vector<std::unique_ptr<Installation>> installations;
  const int first = loopback::kFirstLoadPlc, end = loopback::kFirstLoadPlc + loopback::kLoadPlcs;
  for (int i = first; i < end; ++i) {
    const std::string address = setting().address(i);
    plcs.push_back(std::make_unique<BackgroundProgram>(std::vector<std::string>{setting().PlcSim, address, "120"}));
    installations.push_back(std::make_unique<Installation>(root / std::to_string(i), LibraryKind::Real));
    installations.back()->file("Velkast.ConText", "");
    installations.back()->file("P.prf", goodProfile(address, "PLC " + std::to_string(i)));
  }
  std::vector<std::future<RunResult>> runs;
  for (auto& installation : installations)
    runs.push_back(std::async(std::launch::async, [&installation] {
      return installation->run({"P.prf", "PduParams", "Connection", "Profiler.Prf"});
    }));
  for (int i = first; i < end; ++i) {
    const RunResult result = runs[i - first].get();
    const std::string n = std::to_string(i);
    EXPECT_EQ(result.ExitCode, 0) << n;
    EXPECT_NE(result.Out.find("ConText.Max_PDU_Length 2048, <Max PDU Length (Bytes)>\r\n"), std::string::npos) << n;
    EXPECT_TRUE(result.Out.ends_with("# (SPS) PLC " + n + ": Connection-Parameter(s)\r\n\r\n")) << n << result.Out;
    const std::string trace = installations[i - first]->read("Profiler.Trc");
    EXPECT_NE(trace.find("QIB IP=" + setting().address(i) + ",SPS=\r\n"), std::string::npos) << n;
    EXPECT_NE(trace.find("SPS Connected: " + setting().address(i) + " Rack=0, Slot=2"), std::string::npos) << n;
  }
  for (auto& plc : plcs) {
    const std::string last = plc->stop();
    EXPECT_NE(last.find("stopped with 0 clients connected"), std::string::npos) << last;
  }
}

TEST(Load, ThreeHundredRunsInARowLeaveNoConnection) {
  if (setting().Separator != '/') GTEST_SKIP() << "run natively";
  const TempFolder temp;
  const fs::path& root = temp.path;
  const std::string address = setting().address(loopback::kRowPlc);
  BackgroundProgram plc({setting().PlcSim, address, "300"});
  Installation installation(root, LibraryKind::Real);
  installation.file("Velkast.Orion", "");
  installation.file("P.prf", goodProfile(address, "Row"));
  const RunResult first = installation.run({"P.prf", "PduParams", "Connection", "Profiler.Prf"});
  ASSERT_TRUE(first.Out.ends_with("# (SPS) Row: Connection-Parameter(s)\r\n\r\n")) << first.Out;
  int different = 0;
  for (int i = 1; i < 300; ++i) {
    const RunResult result = installation.run({"P.prf", "PduParams", "Connection", "Profiler.Prf"});
    if (result.Out != first.Out || result.ExitCode != 0) ++different;
  }
  EXPECT_EQ(different, 0);
  const std::string last = plc.stop();
  EXPECT_NE(last.find("stopped with 0 clients connected"), std::string::npos) << last;
}

}  // namespace
}  // namespace velkast::testing
