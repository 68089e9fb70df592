#include "run/channel_names.h"

#include <gtest/gtest.h>

#include <cctype>

namespace velkast {
namespace {

std::vector<ValueLine> linesNamed(const std::vector<std::string>& names) {
  std::vector<ValueLine> lines;
  int number = 7;
  for (const std::string& name : names) {
    ValueLine line;
    line.Number = number++;
    line.Label = name;
    line.Value = PlcValue{};
    line.Value->Name = name;
    lines.push_back(line);
  }
  return lines;
}

// A dialect that shows names in capitals, as a plugin's labels compare.
std::string capitals(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return shown;
}

TEST(ChannelNames, ARepeatedOrTakenNameIsThatLinesRecord) {
  std::vector<ValueLine> lines = linesNamed({"Tank", "Pump", "TANK", "plc status", "Valve", "Pump"});
  lines[4].Value.reset();  // a line refused before: it takes no name
  lines[4].Problem = "TYPE FLOAT is no known type";
  refuseRepeatedNames(lines, {{"PLC Status", "PlcStatus"}, {"Connect Time", "PlcStatus"}}, capitals);
  EXPECT_TRUE(lines[0].Value && lines[1].Value);
  EXPECT_EQ(lines[2].Problem, "NAME TANK is line 7's already");
  EXPECT_EQ(lines[3].Problem, "NAME plc status is a channel of PlcStatus already");
  EXPECT_EQ(lines[4].Problem, "TYPE FLOAT is no known type");
  EXPECT_EQ(lines[5].Problem, "NAME Pump is line 8's already");
  for (const std::size_t refused : {2u, 3u, 5u}) EXPECT_FALSE(lines[refused].Value) << refused;
}

TEST(ChannelNames, LinearInTheLines) {
  std::vector<std::string> names;
  for (int i = 0; i < 200000; ++i) names.push_back("Value " + std::to_string(i % 100000));
  std::vector<ValueLine> lines = linesNamed(names);
  refuseRepeatedNames(lines, {}, [](std::string_view name) { return std::string(name); });
  EXPECT_TRUE(lines[99999].Value);
  EXPECT_EQ(lines[100000].Problem, "NAME Value 0 is line 7's already");
}

}  // namespace
}  // namespace velkast
