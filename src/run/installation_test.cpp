#include "run/installation.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "platform/platform.h"
#include "support/captured_output.h"
#include "support/documents.h"
#include "support/temp_folder.h"

namespace velkast {
namespace {

using velkast::testing::TempFolder;

const std::string sep(1, platform::pathSeparator());

std::string join(std::initializer_list<std::string> parts) {
  std::string path;
  for (const auto& part : parts) path += (path.empty() ? "" : sep) + part;
  return path;
}

// A start folder and a path file inside a temporary folder; the base paths
// are absolute paths below it, which hold a ":" on Windows and begin with "/"
// on POSIX, so both platforms take them.
struct Lookup {
  TempFolder root;
  std::string start = root.folder("start");
  std::string pathFile = join({root.str(), "Prtg_Path.Txt"});
  RunState state;
  velkast::testing::CapturedOutput out{state};

  bool find() {
    state.StartDirectory = start;
    return findInstallation(state, pathFile);
  }
  // A folder below the root that declares the given dialect markers.
  std::string install(const std::string& relative, std::initializer_list<std::string> markers = {"Velkast.Prtg"}) {
    const std::string folder = root.folder(relative);
    for (const auto& marker : markers) root.file(relative + sep + marker);
    return folder;
  }
};

TEST(DeclaredDialect, Markers) {
  TempFolder folder;
  EXPECT_EQ(declaredDialect(folder.str()), std::nullopt);
  folder.folder("Velkast.Prtg");
  EXPECT_EQ(declaredDialect(folder.str()), std::nullopt) << "a marker must be a regular file";
  folder.file("Velkast.ConText");
  EXPECT_EQ(declaredDialect(folder.str()), Dialect::ConText);
  folder.file("Velkast.Orion");
  EXPECT_EQ(declaredDialect(folder.str()), Dialect::Orion) << "Orion comes before ConText";
  std::filesystem::remove(folder.path / "Velkast.Prtg");
  folder.file("Velkast.Prtg");
  EXPECT_EQ(declaredDialect(folder.str()), Dialect::Prtg) << "Prtg comes first";
}

TEST(FindInstallation, StartFolderThatDeclaresADialect) {
  Lookup lookup;
  lookup.root.file("start/Velkast.Orion");
  ASSERT_TRUE(lookup.find()) << "the missing path file is never looked at";
  EXPECT_EQ(lookup.state.HomeDirectory, lookup.start);
  EXPECT_EQ(lookup.state.Dialect, Dialect::Orion);
  EXPECT_EQ(lookup.out.text(), "");
}

TEST(FindInstallation, MissingPathFileIs1002InPrtg) {
  Lookup lookup;
  lookup.state.Dialect = Dialect::ConText;
  EXPECT_FALSE(lookup.find());
  EXPECT_EQ(lookup.state.Dialect, Dialect::Prtg);
  EXPECT_EQ(lookup.out.text(), velkast::testing::prtgEarlyError("Error 1002: File \"" + lookup.pathFile + "\" not found"));
}

TEST(FindInstallation, PathFileThatIsAFolderIs1002) {
  Lookup lookup;
  lookup.root.folder("Prtg_Path.Txt");
  EXPECT_FALSE(lookup.find());
  EXPECT_NE(lookup.out.text().find("Error 1002"), std::string::npos);
}

TEST(FindInstallation, BasePathsThatNameNoDriveAre1003) {
  const std::string cases[] = {
      "C:\\anything\r\n\r\n",          // a blank last line
      "relative" + sep + "folder\r\n",
  };
  for (const auto& content : cases) {
    Lookup lookup;
    lookup.root.file("Prtg_Path.Txt", content);
    EXPECT_FALSE(lookup.find());
    EXPECT_EQ(lookup.out.text(), velkast::testing::prtgEarlyError("Error 1003: Invalid Path within Prtg_Path.Txt found")) << content;
  }
}

TEST(FindInstallation, CandidatesBeneathTheLastLine) {
  Lookup lookup;
  const std::string base = lookup.root.folder("prtg");
  const std::string found = lookup.install(join({"prtg", "Program Files", "PRTG Network Monitor", "Custom Sensors", "ExeXml"}));
  lookup.install(join({"prtg", "Program Files (x86)", "PRTG Network Monitor", "Custom Sensors", "ExeXml"}));
  lookup.install(join({"prtg", "Programme", "PRTG Network Monitor", "Custom Sensors", "ExeXml"}), {"Velkast.Orion"});
  lookup.root.file("Prtg_Path.Txt", "ignored line\r\n" + base + "\r\n");
  ASSERT_TRUE(lookup.find()) << lookup.out.text();
  EXPECT_EQ(lookup.state.HomeDirectory, found) << "order 3 declares another dialect; order 4 wins over 5";
  EXPECT_EQ(lookup.state.Dialect, Dialect::Prtg);
  EXPECT_EQ(lookup.out.text(), "");
}

TEST(FindInstallation, EarlierCandidateWinsAndTrailingSeparatorIsNotDoubled) {
  Lookup lookup;
  const std::string base = lookup.root.folder("prtg");
  const std::string first = lookup.install(join({"prtg", "PRTG Network Monitor", "Custom Sensors", "ExeXml"}));
  lookup.install(join({"prtg", "Custom Sensors", "ExeXml"}));
  lookup.root.file("Prtg_Path.Txt", base + sep);
  ASSERT_TRUE(lookup.find());
  EXPECT_EQ(lookup.state.HomeDirectory, base + sep + join({"PRTG Network Monitor", "Custom Sensors", "ExeXml"}));
  EXPECT_EQ(lookup.state.HomeDirectory, first);
}

TEST(FindInstallation, TheMonitorsOwnFolderAsBase) {
  Lookup lookup;
  const std::string base = lookup.root.folder("PRTG Network Monitor");
  const std::string found = lookup.install(join({"PRTG Network Monitor", "Custom Sensors", "ExeXml"}));
  lookup.root.file("Prtg_Path.Txt", base);
  ASSERT_TRUE(lookup.find());
  EXPECT_EQ(lookup.state.HomeDirectory, found);
}

// Windows drops blanks at the end of a folder name, so the blank leads the name.
TEST(FindInstallation, BlanksInTheBasePathAreKept) {
  Lookup lookup;
  const std::string base = lookup.root.folder(" prtg");
  const std::string found = lookup.install(join({" prtg", "Custom Sensors", "ExeXml"}));
  lookup.install(join({"prtg", "Custom Sensors", "ExeXml"}));
  lookup.root.file("Prtg_Path.Txt", base + "\r\n");
  ASSERT_TRUE(lookup.find());
  EXPECT_EQ(lookup.state.HomeDirectory, found);
}

TEST(FindInstallation, EmptyPathFileSearchesBeneathTheStartFolder) {
  Lookup lookup;
  const std::string found = lookup.install(join({"start", "Custom Sensors", "ExeXml"}));
  lookup.root.file("Prtg_Path.Txt", "");
  ASSERT_TRUE(lookup.find());
  EXPECT_EQ(lookup.state.HomeDirectory, found);
}

TEST(FindInstallation, NoQualifyingCandidateIs1004) {
  Lookup lookup;
  const std::string base = lookup.root.folder("prtg");
  lookup.install(join({"prtg", "Custom Sensors", "ExeXml"}), {"Velkast.ConText"});
  lookup.root.file(join({"prtg", "PRTG Network Monitor", "Custom Sensors", "ExeXml"}), "a file, not a folder");
  lookup.root.file("Prtg_Path.Txt", base);
  EXPECT_FALSE(lookup.find());
  EXPECT_EQ(lookup.out.text(), velkast::testing::prtgEarlyError("Error 1004: Invalid Starting-Path -")) << "the Prtg text is trimmed";
}

TEST(FindInstallation, PathFileOfRandomBytesEndsInOneEarlyError) {
  std::mt19937 random(99);
  for (int round = 0; round < 20; ++round) {
    Lookup lookup;
    std::string noise(1 + random() % 2048, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    lookup.root.file("Prtg_Path.Txt", noise);
    EXPECT_FALSE(lookup.find());
    const std::string out = lookup.out.text();
    EXPECT_TRUE(out == velkast::testing::prtgEarlyError("Error 1003: Invalid Path within Prtg_Path.Txt found") ||
                out == velkast::testing::prtgEarlyError("Error 1004: Invalid Starting-Path -"))
        << out;
  }
}

}  // namespace
}  // namespace velkast
