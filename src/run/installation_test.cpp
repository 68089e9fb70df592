#include "run/installation.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>

#include "platform/platform.h"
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
  std::optional<Result<Installation>> found;

  bool find() {
    found.emplace(findInstallation(start, declaredDialect(start), pathFile));
    return static_cast<bool>(*found);
  }
  std::string home() const { return (*found)->HomeDirectory; }
  Dialect dialect() const { return (*found)->Dialect; }
  // The failure's text, which the run writes as an early error document in the Prtg dialect.
  std::string error() const { return *found ? std::string() : found->failure().Text; }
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

TEST(FindPluginInstallation, HomeThenTheStartFolderThenTheProgramsFolder) {
  TempFolder root;
  const std::string start = root.folder("start"), program = root.folder("program");
  EXPECT_FALSE(findPluginInstallation(start, declaredDialect(start), program, std::nullopt)) << "no marker anywhere";
  root.file("program/Velkast.Nagios");
  EXPECT_EQ(findPluginInstallation(start, declaredDialect(start), program, std::nullopt)->HomeDirectory, program);
  root.file("start/Velkast.Nagios");
  EXPECT_EQ(findPluginInstallation(start, declaredDialect(start), program, std::nullopt)->HomeDirectory, start);
  const auto named = findPluginInstallation(start, declaredDialect(start), program, std::string("/named"));
  EXPECT_EQ(named->HomeDirectory, "/named");
  EXPECT_EQ(named->Dialect, Dialect::Nagios);
  root.file("start/Velkast.ConText");
  EXPECT_EQ(declaredDialect(start), Dialect::ConText) << "the other dialects come first";
}

TEST(FindPluginInstallation, EveryDialectOfThePluginsCommandLineInTheMarkersOrder) {
  TempFolder root;
  const std::string start = root.folder("start"), program = root.folder("program");
  root.file("program/Velkast.Checkmk");
  EXPECT_EQ(findPluginInstallation(start, declaredDialect(start), program, std::nullopt)->Dialect, Dialect::Checkmk);
  root.file("program/Velkast.Influx");
  EXPECT_EQ(findPluginInstallation(start, declaredDialect(start), program, std::nullopt)->Dialect, Dialect::Influx);
  root.file("program/Velkast.Nagios");
  EXPECT_EQ(findPluginInstallation(start, declaredDialect(start), program, std::nullopt)->Dialect, Dialect::Nagios);
  root.file("start/Velkast.Influx");
  EXPECT_EQ(findPluginInstallation(start, declaredDialect(start), program, std::nullopt)->Dialect, Dialect::Influx)
      << "the start folder before the program's";
  EXPECT_EQ(findPluginInstallation(start, declaredDialect(start), program, program)->Dialect, Dialect::Nagios)
      << "--home's own marker";
}

TEST(FindInstallation, StartFolderThatDeclaresADialect) {
  Lookup lookup;
  lookup.root.file("start/Velkast.Orion");
  ASSERT_TRUE(lookup.find()) << "the missing path file is never looked at";
  EXPECT_EQ(lookup.home(), lookup.start);
  EXPECT_EQ(lookup.dialect(), Dialect::Orion);
  EXPECT_EQ(lookup.error(), "");
}

TEST(FindInstallation, MissingPathFileIs1002) {
  Lookup lookup;
  EXPECT_FALSE(lookup.find());
  EXPECT_EQ(lookup.error(), "Error 1002: File \"" + lookup.pathFile + "\" not found");
}

TEST(FindInstallation, PathFileThatIsAFolderIs1002) {
  Lookup lookup;
  lookup.root.folder("Prtg_Path.Txt");
  EXPECT_FALSE(lookup.find());
  EXPECT_NE(lookup.error().find("Error 1002"), std::string::npos);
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
    EXPECT_EQ(lookup.error(), "Error 1003: Invalid Path within Prtg_Path.Txt found") << content;
  }
}

TEST(FindInstallation, CandidatesBeneathTheLastLine) {
  Lookup lookup;
  const std::string base = lookup.root.folder("prtg");
  const std::string found = lookup.install(join({"prtg", "Program Files", "PRTG Network Monitor", "Custom Sensors", "ExeXml"}));
  lookup.install(join({"prtg", "Program Files (x86)", "PRTG Network Monitor", "Custom Sensors", "ExeXml"}));
  lookup.install(join({"prtg", "Programme", "PRTG Network Monitor", "Custom Sensors", "ExeXml"}), {"Velkast.Orion"});
  lookup.root.file("Prtg_Path.Txt", "ignored line\r\n" + base + "\r\n");
  ASSERT_TRUE(lookup.find()) << lookup.error();
  EXPECT_EQ(lookup.home(), found) << "order 3 declares another dialect; order 4 wins over 5";
  EXPECT_EQ(lookup.dialect(), Dialect::Prtg);
  EXPECT_EQ(lookup.error(), "");
}

TEST(FindInstallation, EarlierCandidateWinsAndTrailingSeparatorIsNotDoubled) {
  Lookup lookup;
  const std::string base = lookup.root.folder("prtg");
  const std::string first = lookup.install(join({"prtg", "PRTG Network Monitor", "Custom Sensors", "ExeXml"}));
  lookup.install(join({"prtg", "Custom Sensors", "ExeXml"}));
  lookup.root.file("Prtg_Path.Txt", base + sep);
  ASSERT_TRUE(lookup.find());
  EXPECT_EQ(lookup.home(), base + sep + join({"PRTG Network Monitor", "Custom Sensors", "ExeXml"}));
  EXPECT_EQ(lookup.home(), first);
}

TEST(FindInstallation, TheMonitorsOwnFolderAsBase) {
  Lookup lookup;
  const std::string base = lookup.root.folder("PRTG Network Monitor");
  const std::string found = lookup.install(join({"PRTG Network Monitor", "Custom Sensors", "ExeXml"}));
  lookup.root.file("Prtg_Path.Txt", base);
  ASSERT_TRUE(lookup.find());
  EXPECT_EQ(lookup.home(), found);
}

// Windows drops blanks at the end of a folder name, so the blank leads the name.
TEST(FindInstallation, BlanksInTheBasePathAreKept) {
  Lookup lookup;
  const std::string base = lookup.root.folder(" prtg");
  const std::string found = lookup.install(join({" prtg", "Custom Sensors", "ExeXml"}));
  lookup.install(join({"prtg", "Custom Sensors", "ExeXml"}));
  lookup.root.file("Prtg_Path.Txt", base + "\r\n");
  ASSERT_TRUE(lookup.find());
  EXPECT_EQ(lookup.home(), found);
}

TEST(FindInstallation, EmptyPathFileSearchesBeneathTheStartFolder) {
  Lookup lookup;
  const std::string found = lookup.install(join({"start", "Custom Sensors", "ExeXml"}));
  lookup.root.file("Prtg_Path.Txt", "");
  ASSERT_TRUE(lookup.find());
  EXPECT_EQ(lookup.home(), found);
}

TEST(FindInstallation, NoQualifyingCandidateIs1004) {
  Lookup lookup;
  const std::string base = lookup.root.folder("prtg");
  lookup.install(join({"prtg", "Custom Sensors", "ExeXml"}), {"Velkast.ConText"});
  lookup.root.file(join({"prtg", "PRTG Network Monitor", "Custom Sensors", "ExeXml"}), "a file, not a folder");
  lookup.root.file("Prtg_Path.Txt", base);
  EXPECT_FALSE(lookup.find());
  EXPECT_EQ(lookup.error(), "Error 1004: Invalid Starting-Path - ") << "the text ends with the dash and a blank";
}

TEST(FindInstallation, PathFileOfRandomBytesEndsInOneEarlyError) {
  std::mt19937 random(99);
  for (int round = 0; round < 20; ++round) {
    Lookup lookup;
    std::string noise(1 + random() % 2048, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    lookup.root.file("Prtg_Path.Txt", noise);
    EXPECT_FALSE(lookup.find());
    const std::string out = lookup.error();
    EXPECT_TRUE(out == "Error 1003: Invalid Path within Prtg_Path.Txt found" ||
                out == "Error 1004: Invalid Starting-Path - ")
        << out;
  }
}

}  // namespace
}  // namespace velkast
