#include "report/plugin_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace velkast {
namespace {

Channel channel(std::string name, Value value, Unit unit = {}) {
  return Channel{std::move(name), std::move(value), std::move(unit), {}, {}, Role::Other, {}};
}

TEST(PluginWriter, RangesInTheirSyntax) {
  const double inf = INFINITY;
  EXPECT_EQ(rangeText({0, 10, false}), "10");
  EXPECT_EQ(rangeText({10, inf, false}), "10:");
  EXPECT_EQ(rangeText({-inf, 10.5, false}), "~:10.5");
  EXPECT_EQ(rangeText({10, 20, true}), "@10:20");
  EXPECT_EQ(rangeText({-5, 0, false}), "-5:0");
}

TEST(PluginWriter, PerformanceDataOfAChannel) {
  EXPECT_EQ(perfDataOf(channel("Connect Time", int64_t{3}, {UnitKind::Milliseconds, ""}), {}, Range{0, 500, false}),
            "'Connect Time'=3ms;;500");
  EXPECT_EQ(perfDataOf(channel("Bob's = speed", int64_t{-1}, {UnitKind::Custom, "rpm"}), Range{0, 90, false}, {}), "'Bob''s _ speed'=-1;90");
  EXPECT_EQ(perfDataOf(channel("Level", 0.1f, {UnitKind::Percent, "Percent"}), {}, {}), "'Level'=0.1%");
  EXPECT_EQ(perfDataOf(channel("Size", int64_t{2048}, {UnitKind::Bytes, "Bytes"}), {}, {}), "'Size'=2048B");
  EXPECT_EQ(perfDataOf(channel("Rate", int64_t{187}, {UnitKind::Custom, "K-Bps"}), {}, {}), "'Rate'=187") << "no unit made up";
  EXPECT_EQ(perfDataOf(channel("On", true), {}, {}), "'On'=1");
  EXPECT_EQ(perfDataOf(channel("Wait", int64_t{4}, {UnitKind::Custom, "s"}), {}, {}), "'Wait'=4s")
      << "a unit text the guidelines know";
  EXPECT_EQ(perfDataOf(channel("Events", int64_t{4}, {UnitKind::Count, ""}), {}, {}), "'Events'=4");
}

TEST(PluginWriter, TextsInUtf8WithoutBarsOrControlBytes) {
  EXPECT_EQ(pluginText("a|b\x01" "c\n"), "a/b c ");
  EXPECT_EQ(pluginText("S\xC3\xBC" "d"), "S\xC3\xBC" "d");
  if (pluginText("S\xFC" "d") == "S\xC3\xBC" "d") SUCCEED() << "Windows-1252 read as the ANSI code page";
}

// A writer that has taken a value beyond its error limit and a value line that cannot be read.
PluginWriter judgedWriter() {
  PluginWriter output;
  output.setTitle("Press 3");
  Channel level = channel("Level", 97.0f, {UnitKind::Percent, "Percent"});
  level.Limits.MaxWarning = 90;
  level.Limits.MaxError = 95;
  level.Role = Role::PlantValue;
  EXPECT_EQ(output.channel(level, 1), std::string()) << "nothing is written before the end";
  EXPECT_EQ(output.failedRead(FailedRead{"Value line 7 (Odd)", "TYPE FLOAT is no known type", true}), "");
  return output;
}

TEST(PluginWriter, TheWorstStateNamesItsCauses) {
  PluginWriter output = judgedWriter();
  EXPECT_EQ(output.closing(),
            "S7 CRITICAL - Press 3: Level 97 outside its critical range ~:95 | 'Level'=97%;~:90;~:95\n"
            "Level: 97 Percent\nValue line 7 (Odd): TYPE FLOAT is no known type\n");
  EXPECT_EQ(output.exitCode(false), 2) << "CRITICAL before UNKNOWN";
  EXPECT_EQ(output.exitCode(true), 3) << "an output that did not reach its reader";
  PluginWriter early = judgedWriter();
  EXPECT_EQ(early.earlyError("Error 1010: Run time exceeded 30 s...", "a reason"),
            "S7 UNKNOWN - Press 3: Error 1010: Run time exceeded 30 s... | 'Level'=97%;~:90;~:95\n"
            "a reason\nLevel: 97 Percent\nValue line 7 (Odd): TYPE FLOAT is no known type\n");
  EXPECT_EQ(early.exitCode(false), 3);
}

TEST(PluginWriter, ATextValueIsALineWithoutPerformanceData) {
  PluginWriter output;
  output.setTitle("Line 3");
  Channel recipe = channel("Recipe", std::string("Brot|500"));
  recipe.Role = Role::PlantValue;
  recipe.Limits.MaxError = 1;  // no range holds a text
  output.channel(recipe, 1);
  output.channel(channel("Level", int64_t{4}), 2);
  EXPECT_EQ(output.closing(), "S7 OK - Line 3: 1 value | 'Level'=4\nRecipe: Brot/500\nLevel: 4\n");
}

TEST(PluginWriter, ATimeStampShownBesideItsAge) {
  PluginWriter output;
  output.setTitle("Line 3");
  Channel age = channel("Batch end", int64_t{3600}, {UnitKind::Seconds, ""});
  age.Role = Role::PlantValue;
  age.Shown = "2026-12-17 08:14:22.500";
  output.channel(age, 1);
  EXPECT_EQ(output.closing(), "S7 OK - Line 3: 1 value | 'Batch end'=3600s\nBatch end: 3600 Sec (2026-12-17 08:14:22.500)\n");
}

TEST(PluginWriter, APlcNotReachedIsNamedInTheStatusLine) {
  const struct {
    FailedRead Read;
    std::string First;
  } cases[] = {
      {{"Unit Connection", "SPS TCP : Connection refused", false, true},
       "S7 CRITICAL - Press line 3 (10.0.0.5 rack 0 slot 2): Unit Connection: SPS TCP : Connection refused"},
      {{"Value Tank", "SPS CPU : Address out of range", false, false},
       "S7 CRITICAL - Press line 3: Value Tank: SPS CPU : Address out of range"},
  };
  for (const auto& c : cases) {
    PluginWriter output;
    output.setTitle("Press line 3");
    output.setTarget("10.0.0.5 rack 0 slot 2");
    output.failedRead(c.Read);
    const std::string text = output.closing();
    EXPECT_EQ(text.substr(0, text.find('\n')), c.First);
  }
}

TEST(PluginWriter, TheCpuStateByItsValueNames) {
  struct Case {
    int64_t Status;
    std::string First;
    int Exit;
  };
  for (const Case& c : {Case{8, "S7 OK - P: RUN | 'PLC Status'=8", 0},
                        Case{4, "S7 CRITICAL - P: CPU in STOP | 'PLC Status'=4", 2},
                        Case{5, "S7 UNKNOWN - P: CPU state unknown | 'PLC Status'=5", 3}}) {
    PluginWriter output;
    output.setTitle("P");
    output.channel(Channel{"PLC Status", c.Status, {}, {States::CpuState, {}}, {}, Role::Other, {}}, 1);
    const std::string text = output.closing();
    EXPECT_EQ(text.substr(0, text.find('\n')), c.First);
    EXPECT_EQ(output.exitCode(false), c.Exit);
  }
}

TEST(PluginWriter, ValueNamesInTheLongOutput) {
  PluginWriter output;
  output.setTitle("P");
  output.channel(Channel{"Pump running", true, {}, {States::OnOff, {}}, {}, Role::PlantValue, {}}, 1);
  output.channel(Channel{"Valve", int64_t{0}, {}, {States::OnOff, {}}, {}, Role::PlantValue, {}}, 2);
  output.channel(Channel{"Mode", int64_t{2}, {}, {States::Named, "plant.mode"}, {}, Role::PlantValue, {}}, 3);
  EXPECT_EQ(output.closing(),
            "S7 OK - P: 3 values | 'Pump running'=1 'Valve'=0 'Mode'=2\nPump running: On\nValve: Off\nMode: 2\n");
}

// The last words of an ending whose cause's name the platform puts in later
// (a library call, a signal): the output keeps room for the longest name, so
// that it stays within its bytes whatever the channels' names make of its cut.
TEST(PluginWriter, LastWordsKeepRoomForTheCausesName) {
  std::size_t largest = 0;
  for (std::size_t length = 1; length < 300; ++length) {
    PluginWriter writer;
    writer.setTitle("Press 3");
    for (int i = 0; i < 50; ++i)
      writer.channel(channel(std::string(length, 'n') + std::to_string(i), int64_t{i}), i + 1);
    const std::string placeholder(platform::kCallPlaceholder);
    const LastWords words = writer.lastWords("SPS Library fault in " + placeholder);
    largest = std::max(largest, words.IfOpen.size());
    EXPECT_LE(words.IfOpen.size() - placeholder.size() + platform::kMostCallNameBytes, kMostPluginBytes) << length;
    // The words of the text with another six characters in the placeholder's
    // place are the same but for them: the document finds the placeholder so.
    const LastWords marked = writer.lastWords("SPS Library fault in (call)");
    ASSERT_EQ(marked.IfOpen.size(), words.IfOpen.size()) << length;
    EXPECT_EQ(std::mismatch(words.IfOpen.begin(), words.IfOpen.end(), marked.IfOpen.begin()).first - words.IfOpen.begin(),
              static_cast<std::ptrdiff_t>(words.IfOpen.find(placeholder)))
        << length;
  }
  EXPECT_GT(largest, kMostPluginBytes - 200) << "the outputs reach the bound";
}

}  // namespace
}  // namespace velkast
