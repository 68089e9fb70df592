// What only the Windows build shows, run against velkast.exe under Wine: the
// path file C:\Prtg_Path.Txt and the candidate folders in the prefix's drive
// C:, CR LF bytes, the trace file's share mode, quoted arguments. On POSIX
// builds these tests are skipped by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "product.h"
#include "support/documents.h"
#include "support/temp_folder.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

std::string profile() { return profileText({.Address = setting().Plc, .Description = "W"}); }

struct WindowsRun : ::testing::Test {
  TempFolder temp;
  fs::path root = temp.path;
  fs::path driveC;
  std::vector<fs::path> made;  // what the test put into drive C:

  void SetUp() override {
    if (setting().Separator != '\\') GTEST_SKIP() << "Windows build only";
    const char* prefix = std::getenv("WINEPREFIX");
    ASSERT_NE(prefix, nullptr) << "the Wine prefix must be named";
    driveC = fs::path(prefix) / "drive_c";
  }
  void TearDown() override {
    for (const auto& path : made) fs::remove_all(path);
  }
  void pathFile(const std::string& content) {
    std::ofstream(driveC / "Prtg_Path.Txt", std::ios::binary) << content;
    made.push_back(driveC / "Prtg_Path.Txt");
  }
  // A folder below drive C: that declares the Prtg dialect and holds a profile.
  void sensorFolder(const fs::path& relative, const fs::path& topmost) {
    fs::create_directories(driveC / relative);
    std::ofstream(driveC / relative / "Velkast.Prtg");
    std::ofstream(driveC / relative / "W.prf", std::ios::binary) << profile();
    made.push_back(driveC / topmost);
  }
  // An installation whose own folder declares no dialect, so the lookup runs.
  Installation plain() { return Installation(root / "bin", LibraryKind::Real); }
};

const std::string kPduDocument =
    "\r\n<Prtg>\r\n"
    "\r\n<Result><Channel>Max PDU Length</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>Bytes</CustomUnit>\r\n<Value>2048</Value></Result>\r\n"
    "\r\n<Result><Channel>Max Connections</Channel>\r\n<Value>1024</Value></Result>\r\n"
    "\r\n<Result><Channel>Max MPI Rate</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>K-Bps</CustomUnit>\r\n<Value>12000</Value></Result>\r\n"
    "\r\n<Result><Channel>Max Bus Rate</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>K-Bps</CustomUnit>\r\n<Value>187</Value></Result>\r\n"
    "\r\n<Text>(SPS) W: PDU-Parameters (PDU)</Text>\r\n"
    "\r\n</Prtg>\r\n\r\n";

TEST_F(WindowsRun, PathFileWithADriveRootFindsProgramFiles) {
  sensorFolder("Program Files/PRTG Network Monitor/Custom Sensors/ExeXml", "Program Files/PRTG Network Monitor");
  pathFile("C:\\\r\n");
  EXPECT_EQ(plain().run({"W.prf", "PduParams"}).Out, kPduDocument);
}

TEST_F(WindowsRun, PathFileNamingTheMonitorsFolderAndTheEarlierCandidateWinning) {
  sensorFolder("PRTG Network Monitor/Custom Sensors/ExeXml", "PRTG Network Monitor");
  pathFile("C:\\PRTG Network Monitor");
  EXPECT_EQ(plain().run({"W.prf", "PduParams"}).Out, kPduDocument);

  // Beneath C:\ the first suffix wins over Program Files; its profile tells them apart.
  sensorFolder("Program Files/PRTG Network Monitor/Custom Sensors/ExeXml", "Program Files/PRTG Network Monitor");
  std::ofstream(driveC / "Program Files/PRTG Network Monitor/Custom Sensors/ExeXml/W.prf") << "not a profile\r\n";
  pathFile("ignored\r\nC:\\");
  EXPECT_EQ(plain().run({"W.prf", "PduParams"}).Out, kPduDocument);
}

TEST_F(WindowsRun, PathFileErrors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "Error 1002: File \"C:\\Prtg_Path.Txt\" not found"},
      {"\\\\server\\share\r\n", "Error 1003: Invalid Path within Prtg_Path.Txt found"},
      {"C:\\no such folder\r\n", "Error 1004: Invalid Starting-Path -"},
  };
  for (const auto& [content, text] : cases) {
    if (!content.empty()) pathFile(content);
    const RunResult result = plain().run({"W.prf"});
    EXPECT_EQ(result.Out, prtgEarlyError(text)) << result.summary();
    EXPECT_EQ(result.ExitCode, 0);
  }
}

TEST_F(WindowsRun, EveryLineEndsWithOneCrLf) {
  for (const std::string marker : {"Velkast.Prtg", "Velkast.Orion", "Velkast.ConText"}) {
    fs::remove_all(root);
    Installation installation(root / "install", LibraryKind::Real);
    installation.file(marker, "");
    installation.file("W.prf", profile());
    const std::string out = installation.run({"W.prf", "PduParams", "Connection"}).Out;
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find("\r\r"), std::string::npos) << marker;
    for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1))
      ASSERT_TRUE(at > 0 && out[at - 1] == '\r') << marker << " at " << at;
  }
}

TEST_F(WindowsRun, SecondTracedRunWhileTheFirstHoldsTheTrace) {
  Installation installation(root / "install", LibraryKind::StandIn);
  installation.file("Velkast.Prtg", "");
  installation.file("W.prf", profile());
  // The first run waits inside its connect call while it holds the trace file:
  // the stand-in logs the call before it waits.
  const fs::path log = root / "calls.log";
  const auto first = installation.start(
      {.Arguments = {"W.prf", "PduParams", "Profiler.Prf"}, .Script = "Cli_ConnectTo delay=4000\n", .Log = log});
  for (int i = 0; i < 800 && velkast::testing::contentOf(log).find("Cli_ConnectTo") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_NE(velkast::testing::contentOf(log).find("Cli_ConnectTo"), std::string::npos) << "the first run connects";
  const RunResult second = installation.run({"W.prf", "PduParams", "Profiler.Prf"});
  EXPECT_EQ(second.Out, prtgEarlyError("* Trace-File failed..."));
  const RunResult firstResult = first->finish();
  EXPECT_EQ(firstResult.Out.substr(0, 10), "\r\n<Prtg>\r\n");
  const std::string after = installation.read("Profiler.Trc");
  EXPECT_NE(after.find("QIB Velkast Ver 3.2 / 18.01.22\r\n"), std::string::npos) << "the first run's trace is whole";
  EXPECT_NE(after.find("SPS Connection-Type: PG\r\n"), std::string::npos);
  EXPECT_TRUE(after.ends_with("SPS Ending Connection...\r\n")) << after;
}

// A start folder whose name the ANSI code page cannot hold is still the
// installation, found by its real name, though the path file names another.
TEST_F(WindowsRun, StartFolderNamedInCyrillicIsTheInstallation) {
  sensorFolder("PRTG Network Monitor/Custom Sensors/ExeXml", "PRTG Network Monitor");
  std::ofstream(driveC / "PRTG Network Monitor/Custom Sensors/ExeXml/W.prf", std::ios::binary)
      << profileText({.Address = setting().Plc, .Description = "the other one"});
  pathFile("C:\\\r\n");
  const std::string name = "\xD0\x9C\xD0\xBE\xD0\xBD\xD0\xB8\xD1\x82\xD0\xBE\xD1\x80\xD0\xB8\xD0\xBD\xD0\xB3";  // Мониторинг
  Installation installation(root / name, LibraryKind::Real);
  installation.file("Velkast.Prtg", "");
  installation.file("W.prf", profile());
  const RunResult result = installation.run({"W.prf", "PduParams"});
  EXPECT_EQ(result.Out, kPduDocument) << result.summary();
  const RunResult missing = installation.run({"Missing.prf"});
  EXPECT_TRUE(wellFormedXml(missing.Out)) << missing.Out;
  EXPECT_EQ(xpath(missing.Out, "string(/Prtg/Text)"),
            "Error 1006: Profile " + installation.productPath() + "\\Missing.prf missing...");
  // The profile's name in Cyrillic too, from the wide command line.
  installation.file(name + ".prf", profile());
  EXPECT_EQ(installation.run({name + ".prf", "PduParams"}).Out, kPduDocument);
}

TEST_F(WindowsRun, QuotedProfileNameWithABlankIsOneArgument) {
  Installation installation(root / "install", LibraryKind::Real);
  installation.file("Velkast.Prtg", "");
  installation.file("My Plant.prf", profile());
  EXPECT_EQ(installation.run({"My Plant.prf", "PduParams"}).Out, kPduDocument);
}

}  // namespace
}  // namespace velkast::testing
