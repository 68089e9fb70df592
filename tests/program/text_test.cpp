// Any text, any folder: the Prtg document stays well-formed XML for any bytes
// in the profile's texts and the installation's name, the other dialects keep
// the bytes as they are, and profiles saved in other encodings are read.
#include <gtest/gtest.h>

#include <filesystem>

#include "product.h"
#include "support/documents.h"
#include "support/temp_folder.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

std::string profile(const std::string& description) {
  return profileText({.Address = setting().Plc, .Description = description});
}

std::string utf16le(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

struct AnyText : ::testing::Test {
  TempFolder temp;
  Installation install(const std::string& folder, const std::string& marker) {
    Installation installation(temp.path / folder, LibraryKind::Real);
    installation.file(marker, "");
    return installation;
  }
};

const std::string kSued = "Presse Halle S\xC3\xBC" "d";  // in UTF-8, as the parser gives it back

TEST_F(AnyText, DescriptionInWindows1252OrUtf8ReadsBackTheSame) {
  const Installation installation = install("install", "Velkast.Prtg");
  const std::pair<std::string, std::string> cases[] = {
      {"Windows-1252, as Notepad saves it", "Presse Halle S\xFC" "d"},
      {"UTF-8", kSued},
      {"control bytes and a reference XML forbids", "Presse\x01Halle\x7FS\xC3\xBC" "d &#0;"},
      {"references of a line end, a TAB and a C1 control", "Line&#13;&#10;3\tA\xC2\x85" "B"},
  };
  for (const auto& [label, description] : cases) {
    installation.file("Plant.prf", profile(description));
    const RunResult result = installation.run({"Plant.prf", "PduParams"});
    EXPECT_TRUE(wellFormedXml(result.Out)) << label << "\n" << result.Out;
    const std::string text = xpath(result.Out, "string(/Prtg/Text[1])");
    if (label.starts_with("control"))
      EXPECT_EQ(text, "(SPS) Presse Halle S\xC3\xBC" "d &#0;: PDU-Parameters (PDU)") << label;
    else if (label.starts_with("references"))
      EXPECT_EQ(text, "(SPS) Line&#13;&#10;3 A B: PDU-Parameters (PDU)") << label << ": shown as written, on one line";
    else
      EXPECT_EQ(text, "(SPS) " + kSued + ": PDU-Parameters (PDU)") << label;
    EXPECT_EQ(result.Out.find_first_of(std::string("\x80\xFF", 2)), std::string::npos) << "ASCII only";
  }
}

// Orion and ConText take the bytes as they are, but a control, which
// becomes a blank: C0 (a TAB, a NUL), DEL, C1 in UTF-8 or the code page's.
TEST_F(AnyText, OrionAndConTextKeepTheBytesAsTheyAreButControls) {
  for (const std::string marker : {"Velkast.Orion", "Velkast.ConText"}) {
    fs::remove_all(temp.path / "install");
    const Installation installation = install("install", marker);
    installation.file("Plant.prf", profile(std::string("S\xFC" "d\x01 &#0; <x>\t\0\x7F\xC2\x85" "e\x81", 20)));
    const RunResult result = installation.run({"Plant.prf", "PduParams"});
    EXPECT_NE(result.Out.find("# (SPS) S\xFC" "d  &#0; <x>    e : PDU-Parameters (PDU)\r\n"), std::string::npos)
        << marker << "\n" << result.Out;
  }
}

TEST_F(AnyText, InstallationFolderWithAnUmlautIn1006) {
  // Its name in UTF-8, and on POSIX also as the bytes of Windows-1252.
  std::vector<std::string> names = {"\xC3\x9C" "berwachung"};
  if (setting().Separator == '/') names.push_back("\xDC" "berwachung");
  for (const std::string& name : names) {
    const Installation installation = install(name, "Velkast.Prtg");
    const RunResult result = installation.run({"Missing.prf"});
    EXPECT_TRUE(wellFormedXml(result.Out)) << result.Out;
    const std::string text = xpath(result.Out, "string(/Prtg/Text)");
    EXPECT_TRUE(text.starts_with("Error 1006: Profile ")) << text;
    EXPECT_NE(text.find("\xC3\x9C" "berwachung" + std::string(1, setting().Separator) + "Missing.prf missing..."),
              std::string::npos)
        << text;
  }
}

TEST_F(AnyText, ProfilesWithAByteOrderMarkOrInUtf16) {
  const Installation installation = install("install", "Velkast.ConText");
  const std::string text = profile("Kiln");
  std::string utf16be = "\xFE\xFF";
  for (const char c : text) utf16be += std::string{'\0', c};
  const std::pair<std::string, std::string> cases[] = {
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + text}, {"UTF-16 LE", utf16le(text)}, {"UTF-16 BE", utf16be}};
  for (const auto& [label, bytes] : cases) {
    installation.file("Plant.prf", bytes);
    const RunResult result = installation.run({"Plant.prf", "PduParams"});
    EXPECT_TRUE(result.Out.starts_with("ConText.Max_PDU_Length 2048, <Max PDU Length (Bytes)>\r\n")) << label << result.Out;
    EXPECT_NE(result.Out.find("# (SPS) Kiln: PDU-Parameters (PDU)\r\n"), std::string::npos) << label;
  }
  installation.file("Bad.prf", utf16le("IP-Addr....: 10.0.0.1\r\nSPS-Slot...: 2\r\n"));
  const RunResult bad = installation.run({"Bad.prf"});
  EXPECT_EQ(bad.Out, "Error 1007: Profile Parameters invalid...\r\n");
  EXPECT_NE(bad.Err.find("Bad.prf: no line \"SPS-Rack...: \""), std::string::npos) << bad.Err;
}

// A line's 99 characters are characters, not the bytes they take: a value
// line of 99 characters with umlauts, saved in UTF-16 or in UTF-8, is read
// whole; one of 100 is refused. A description of 99 umlauts keeps them all.
TEST_F(AnyText, LinesCountCharactersInAnyEncoding) {
  const Installation installation = install("install", "Velkast.ConText");
  const auto valueLine = [](int characters) {
    std::string name;  // "Füllstand ..." up to the line's length, in UTF-8
    const std::string rest = "; MW20; INT";
    for (int i = 0; i + static_cast<int>(rest.size()) < characters; ++i) name += i % 2 ? "\xC3\xBC" : "F";
    return name + rest;
  };
  // UTF-8 to UTF-16 LE for the BMP characters the test uses.
  const auto utf16 = [](const std::string& utf8) {
    std::string bytes = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      unsigned code = static_cast<unsigned char>(utf8[i]);
      if (code >= 0xC0) code = (code & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
      bytes += std::string{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
    }
    return bytes;
  };
  std::string umlauts;
  for (int i = 0; i < 99; ++i) umlauts += "\xC3\xA4";
  for (const bool inUtf16 : {false, true}) {
    const std::string label = inUtf16 ? "UTF-16" : "UTF-8";
    const auto runWith = [&](int characters) {
      const std::string text = profileText({.Address = setting().Plc, .Description = umlauts}) + "SPS-Value..: " +
                               valueLine(characters) + "\r\n";
      installation.file("Plant.prf", inUtf16 ? utf16(text) : text);
      return installation.run({"Plant.prf", "PlcValues"});
    };
    const RunResult read = runWith(99);
    EXPECT_NE(read.Out.find(", <" + valueLine(99).substr(0, valueLine(99).find(';')) + " (#)>\r\n# (SPS) " + umlauts +
                            ": PLC-Values\r\n"),
              std::string::npos)
        << label << ": the line of 99 characters is read, the description whole\n" << read.Out;
    EXPECT_NE(runWith(100).Out.find("the line is longer than 99 characters after its key\r\n"), std::string::npos)
        << label << ": the line of 100 is refused";
  }
}

}  // namespace
}  // namespace velkast::testing
