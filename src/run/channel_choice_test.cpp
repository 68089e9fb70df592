#include "run/channel_choice.h"

#include <gtest/gtest.h>

namespace velkast {
namespace {

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

ValueLine line(std::string name, bool readable = true) {
  ValueLine one;
  one.Label = name;
  if (readable) {
    one.Value = PlcValue{};
    one.Value->Name = name;
  }
  if (!readable) one.Problem = "TYPE is missing";
  return one;
}

const std::vector<GroupChannel> kStatus = {{"PLC Status", "PlcStatus"}, {"Connect Time", "PlcStatus"}};

TEST(ChannelChoice, EveryChannelWithoutAChoice) {
  const ChannelChoice every;
  EXPECT_TRUE(every.all());
  EXPECT_TRUE(every.takes("anything"));
  std::vector<ValueLine> lines = {line("Tank")};
  EXPECT_TRUE(every.narrow(kStatus, lines, true));
  EXPECT_EQ(lines.size(), 1u);
}

TEST(ChannelChoice, OnlyTheChosenAsTheDialectTellsThemApart) {
  const ChannelChoice choice({"tank", "plc status"}, folded);
  EXPECT_TRUE(choice.takes("PLC Status"));
  EXPECT_FALSE(choice.takes("Connect Time"));
  EXPECT_TRUE(choice.takesAny(kStatus));
  EXPECT_FALSE(choice.takesAny({{"Max PDU Length", "PduParams"}}));
  std::vector<ValueLine> lines = {line("Pump"), line("Tank"), line("Odd", false)};
  ASSERT_TRUE(choice.narrow(kStatus, lines, true));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Label, "Tank");
}

TEST(ChannelChoice, ANameOfNoChannelOfTheRunFails) {
  std::vector<ValueLine> lines = {line("Tank"), line("Odd", false)};
  const struct {
    std::vector<std::string> names;
    bool valuesRead;
    std::string failure;  // empty: none
  } cases[] = {
      {{"Odd"}, true, ""},
      {{"Tank"}, false, "Error: --channel Tank names no channel of this run"},
      {{"Connect Time", "Conect Time"}, true, "Error: --channel Conect Time names no channel of this run"},
  };
  for (const auto& c : cases) {
    std::vector<ValueLine> copy = lines;
    const Result<void> narrowed = ChannelChoice(c.names, folded).narrow(kStatus, copy, c.valuesRead);
    EXPECT_EQ(narrowed ? "" : narrowed.failure().Text, c.failure);
  }
}

}  // namespace
}  // namespace velkast
