#include "run/profile_reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/platform.h"
#include "support/temp_folder.h"

namespace velkast {
namespace {

using velkast::testing::TempFolder;

TEST(WholeNumber, ValidTexts) {
  const std::pair<std::string_view, int32_t> cases[] = {
      {"0", 0},
      {"2", 2},
      {"  2", 2},
      {"+7", 7},
      {"-7", -7},
      {"  -12", -12},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$10", 16},
      {"x1f", 31},
      {"X1F", 31},
      {"0x1F", 31},
      {"0XaB", 171},
      {"$7FFFFFFF", INT32_MAX},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$000000001", 1},
      {"-$10", -16},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(parseWholeNumber(text), number) << text;
}

TEST(WholeNumber, InvalidTexts) {
  const std::string_view cases[] = {
      "", " ", "0 ", "\t1", "1 2", "2147483648", "-2147483649", "$100000000", "$", "0x", "x", "$G", "1a",
      "+", "-", "--1", "1.0", "1e3", "$ 1", "0x-1", "99999999999999999999999",
  };
  for (const auto text : cases) EXPECT_EQ(parseWholeNumber(text), std::nullopt) << "'" << text << "'";
}

TEST(ConnectionTypeLetter, FirstCharacterOnly) {
  const std::pair<std::string_view, uint16_t> cases[] = {
      {"P", 1}, {"PG", 1}, {"OP", 2}, {"S7 Basic", 3}, {"p", 0}, {"", 0}, {" P", 0}, {"X", 0},
  };
  for (const auto& [value, type] : cases) EXPECT_EQ(connectionTypeOf(value), type) << value;
}

// A home folder with one profile, read the way the run reads it.
struct ProfileRead {
  TempFolder home;
  Result<Profile> read = Failure{};
  bool ok = false;

  explicit ProfileRead(std::string_view content, std::string name = "Plant.prf") {
    home.file(name, content);
    read = readProfile(home.str(), name);
    ok = static_cast<bool>(read);
  }
  const Profile& profile() const { return *read; }
  std::string error() const { return ok ? std::string() : read.failure().Text; }
  std::string reason() const { return ok ? std::string() : read.failure().Reason; }
};

constexpr std::string_view kExample =
    "IP-Addr....: 192.168.0.10\r\n"
    "SPS-Rack...: 0\r\n"
    "SPS-Slot...: 2\r\n"
    "SPS-Type...: S7 - 300\r\n"
    "SPS-ConTyp.: PG\r\n"
    "SPS-Profile: Press line 3\r\n"
    "Description: Press line 3, CPU 315\r\n";

TEST(ReadProfile, TheExampleFile) {
  ProfileRead read(kExample);
  ASSERT_TRUE(read.ok) << read.error();
  const Profile& p = read.profile();
  EXPECT_EQ(p.Address, "192.168.0.10");
  EXPECT_EQ(p.Rack, 0);
  EXPECT_EQ(p.Slot, 2);
  EXPECT_EQ(p.PlcType, "S7-300");
  EXPECT_EQ(p.ConnectionType, 1);
  EXPECT_EQ(p.ProfileLabel, "Press line 3");
  EXPECT_EQ(p.Description, "Press line 3, CPU 315");
  EXPECT_EQ(read.error(), "") << "nothing is written on success";
}

TEST(ReadProfile, LineRulesAndValues) {
  const std::string longValue(150, 'v');
  ProfileRead read(
      "IP-Addr....: 10.0.0.1\n"          // lone LF
      "ip-addr....: 10.0.0.9\r\n"        // another letter case: a comment
      "IP-Addr...: 10.0.0.8\r\n"         // one dot less: a comment
      "SPS-Rack...: 1\r\n"
      "SPS-Slot...: 3\r\n"
      "SPS-Local..: 02.00  \r\n"         // blanks at the end stay
      "SPS-Remote.: 2\r0.00\r\n"         // a lone CR is dropped
      "Description: " + longValue + "\r\n"
      "SPS-Type...: LOGO!\r\n"
      "IP-Addr....: 10.0.0.2\r\n"        // the last one counts
      "\x1A" "SPS-Slot...: 9\r\n");      // nothing after 1A is read
  ASSERT_TRUE(read.ok) << read.error();
  const Profile& p = read.profile();
  EXPECT_EQ(p.Address, "10.0.0.2");
  EXPECT_EQ(p.Slot, 3);
  EXPECT_EQ(p.LocalTsap, "02.00  ");
  EXPECT_EQ(p.RemoteTsap, "20.00");
  EXPECT_EQ(p.Description, std::string(99, 'v'));
  EXPECT_EQ(p.PlcType, "LOGO!");
  EXPECT_EQ(p.ConnectionType, 1) << "no connection-type line keeps the preset 1";
}

TEST(ReadProfile, TypeNormalisationAndConnectionType) {
  const std::tuple<std::string, std::string, uint16_t> cases[] = {
      {"SPS-Type...: S7 - 1200\r\nSPS-ConTyp.: S7 Basic\r\n", "S7-1200", 3},
      {"SPS-Type...: S7 -1200\r\nSPS-ConTyp.: OP\r\n", "S7 -1200", 2},
      {"SPS-Type...: S7-1200\r\nSPS-ConTyp.: pg\r\n", "S7-1200", 0},
      {"SPS-Type...: S7 - S7 - 1\r\nSPS-ConTyp.: \r\n", "S7-S7 - 1", 0},
  };
  for (const auto& [lines, type, connection] : cases) {
    ProfileRead read("IP-Addr....: a\r\nSPS-Rack...: 0\r\nSPS-Slot...: 1\r\n" + lines);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.profile().PlcType, type);
    EXPECT_EQ(read.profile().ConnectionType, connection) << lines;
  }
}

const std::string kError1007 = "Error 1007: Profile Parameters invalid...";

TEST(ReadProfile, IncompleteOrInvalidProfilesGive1007) {
  const std::string_view cases[] = {
      "; comments only\r\n# nothing else\r\n",
      "",
      "IP-Addr....: \r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\n",
      "IP-Addr....: a\r\nSPS-Slot...: 2\r\n",
      "IP-Addr....: a\r\nSPS-Rack...: 0\r\n",
      "IP-Addr....: a\r\nSPS-Rack...: 0 \r\nSPS-Slot...: 2\r\n",  // trailing blank
      "IP-Addr....: a\r\nSPS-Rack...: 0\r\nSPS-Slot...: two\r\n",
      "IP-Addr....: a\r\nSPS-Rack...: 4294967296\r\nSPS-Slot...: 2\r\n",
  };
  for (const auto content : cases) {
    ProfileRead read(content);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error(), kError1007) << content;
  }
}

TEST(ReadProfile, Error1007SaysWhichLineAndWhy) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"; nothing\r\n", "no line \"IP-Addr....: \"; no line \"SPS-Rack...: \"; no line \"SPS-Slot...: \""},
      {"IP-Addr....: \r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\n", "line 1: \"IP-Addr....: \" has no value"},
      {"IP-Addr....: a\r\n\r\nSPS-Rack...: 0 \r\nSPS-Slot...: \r\n",
       "line 3: \"SPS-Rack...: \" value \"0 \" is no whole number; line 4: \"SPS-Slot...: \" has no value"},
  };
  for (const auto& [content, reason] : cases) {
    ProfileRead read(content);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason(), read.home.str() + platform::pathSeparator() + "Plant.prf: " + reason);
  }
}

TEST(ReadProfile, ProfilesSavedWithAByteOrderMarkOrAsUtf16) {
  std::string utf16le = "\xFF\xFE";
  for (const char c : std::string(kExample)) utf16le += std::string{c, '\0'};
  for (const std::string& content : {"\xEF\xBB\xBF" + std::string(kExample), utf16le}) {
    ProfileRead read(content);
    ASSERT_TRUE(read.ok) << read.error() << read.reason();
    EXPECT_EQ(read.profile().Address, "192.168.0.10");
    EXPECT_EQ(read.profile().Description, "Press line 3, CPU 315");
  }
}

TEST(ReadProfile, PathIsHomeSeparatorAndTheArgumentUnchanged) {
  TempFolder home;
  const auto error = [&](const std::string& name) {
    const Result<Profile> read = readProfile(home.str(), name);
    return read ? std::string() : read.failure().Text;
  };
  home.folder("Folder.prf");
  const char s = platform::pathSeparator();
  EXPECT_EQ(error("Folder.prf"), "Error 1006: Profile " + home.str() + s + "Folder.prf missing...")
      << "a folder is no profile";
  EXPECT_EQ(error(""), "Error 1006: Profile " + home.str() + s + " missing...");
  const std::string absolute = home.file("abs.prf", kExample);
  EXPECT_EQ(error(absolute), "Error 1006: Profile " + home.str() + s + absolute + " missing...")
      << "an absolute name is still appended to the home folder";
  home.file("Bad.prf", "IP-Addr....: a\r\n");
  EXPECT_EQ(error("Bad.prf"), kError1007);
  home.file("sub/In.prf", kExample);
  EXPECT_EQ(error(std::string("sub") + s + "In.prf"), "");
}

TEST(ReadProfile, ValueLinesInFileOrder) {
  const std::string tooLong = "SPS-Value..: Long; MW2; INT; " + std::string(84, 'u');  // 100 characters after the key
  ProfileRead read(std::string(kExample) + "SPS-Value..: Tank; DB10.DBD4; REAL\r\n; a comment\r\n" + tooLong +
                   "\r\nSPS-Value..: Tank; MW2; INT\r\nSPS-Value..: Pump; M0.1; BOOL\r\nsps-value..: Not a key; MW2; INT\r\n");
  ASSERT_TRUE(read.ok) << read.error() << read.reason();
  const auto& values = read.profile().Values;
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0].Number, 8);
  EXPECT_EQ(values[0].Value->Name, "Tank");
  EXPECT_EQ(values[1].Number, 10);
  EXPECT_EQ(values[1].Problem, "the line is longer than 99 characters after its key") << "refused, never cut";
  EXPECT_EQ(values[2].Value->Name, "Tank") << "a repeated name is the run's to refuse (run/channel_names.h)";
  EXPECT_EQ(values[3].Value->Name, "Pump");
  EXPECT_FALSE(values[4].Value) << "a key in another letter case is no value key, but meant as one";
  EXPECT_EQ(values[4].Label, "sps-value..:");
  // A bad value line is no bad profile.
  EXPECT_TRUE(ProfileRead(std::string(kExample) + "SPS-Value..: ;;;\r\n").ok);
}

TEST(ReadProfile, AValueLineWithAMistypedKeyIsItsRecord) {
  const struct {
    std::string Line, Label, Problem;
  } cases[] = {
      {"SPS-Value.: Tank; DB10.DBD4; REAL", "SPS-Value.:",
       "the key of a value line is \"SPS-Value..: \" (13 characters), not \"SPS-Value.: T\""},
      {"SPS-Value...: Tank; DB10.DBD4; REAL", "SPS-Value...:",
       "the key of a value line is \"SPS-Value..: \" (13 characters), not \"SPS-Value...:\""},
      {"SPS-Values", "SPS-Values", "the key of a value line is \"SPS-Value..: \" (13 characters), not \"SPS-Values\""},
  };
  for (const auto& c : cases) {
    ProfileRead read(std::string(kExample) + c.Line + "\r\n");
    ASSERT_TRUE(read.ok) << c.Line;
    ASSERT_EQ(read.profile().Values.size(), 1u) << c.Line;
    const ValueLine& line = read.profile().Values[0];
    EXPECT_FALSE(line.Value) << c.Line;
    EXPECT_EQ(line.Number, 8) << c.Line;
    EXPECT_EQ(line.Label, c.Label);
    EXPECT_EQ(line.Problem, c.Problem);
  }
  // Other keys, and a line that only begins alike, are no value lines.
  EXPECT_TRUE(ProfileRead(std::string(kExample) + "SPS-Valve..: x\r\nSPS-Profile: y\r\n").profile().Values.empty());
}

}  // namespace
}  // namespace velkast
