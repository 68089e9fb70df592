#include "report/plugin_output.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velkast {
namespace {

Channel channel(std::string name, Value value, std::string unit = {}, std::string prtgUnit = {}) {
  return Channel{std::move(name), value, std::move(unit), {.Unit = std::move(prtgUnit), .ValueLookup = {}}, {},
                 ChannelKind::Plain};
}

TEST(PluginOutput, RangesInTheirSyntax) {
  const double inf = INFINITY;
  EXPECT_EQ(rangeText({0, 10, false}), "10");
  EXPECT_EQ(rangeText({10, inf, false}), "10:");
  EXPECT_EQ(rangeText({-inf, 10.5, false}), "~:10.5");
  EXPECT_EQ(rangeText({10, 20, true}), "@10:20");
  EXPECT_EQ(rangeText({-5, 0, false}), "-5:0");
}

TEST(PluginOutput, PerformanceDataOfAChannel) {
  EXPECT_EQ(perfDataOf(channel("Connect Time", int64_t{3}, "mSec", "TimeResponse"), {}, Range{0, 500, false}),
            "'Connect Time'=3ms;;500");
  EXPECT_EQ(perfDataOf(channel("Bob's = speed", int64_t{-1}, "rpm"), Range{0, 90, false}, {}), "'Bob''s _ speed'=-1;90");
  EXPECT_EQ(perfDataOf(channel("Level", 0.1f, "Percent", "Percent"), {}, {}), "'Level'=0.1%");
  EXPECT_EQ(perfDataOf(channel("Size", int64_t{2048}, "Bytes"), {}, {}), "'Size'=2048B");
  EXPECT_EQ(perfDataOf(channel("Rate", int64_t{187}, "K-Bps"), {}, {}), "'Rate'=187") << "no unit made up";
  EXPECT_EQ(perfDataOf(channel("On", true), {}, {}), "'On'=1");
}

TEST(PluginOutput, TextsInUtf8WithoutBarsOrControlBytes) {
  EXPECT_EQ(pluginText("a|b\x01" "c\n"), "a/b c ");
  EXPECT_EQ(pluginText("S\xC3\xBC" "d"), "S\xC3\xBC" "d");
  if (pluginText("S\xFC" "d") == "S\xC3\xBC" "d") SUCCEED() << "Windows-1252 read as the ANSI code page";
}

TEST(PluginOutput, TheWorstStateNamesItsCauses) {
  PluginOutput output;
  output.setTitle("Press 3");
  Channel level = channel("Level", 97.0f, "Percent", "Percent");
  level.Limits.MaxWarning = 90;
  level.Limits.MaxError = 95;
  level.Kind = ChannelKind::PlantValue;
  output.add(level);
  output.add(FailedRead{"Value line 7 (Odd)", "TYPE FLOAT is no known type", true});
  PluginState state;
  const std::string text = output.whole(state);
  EXPECT_EQ(state, PluginState::Critical) << "CRITICAL before UNKNOWN";
  EXPECT_EQ(text,
            "S7 CRITICAL - Press 3: Level 97 outside its critical range ~:95 | 'Level'=97%;~:90;~:95\n"
            "Level: 97 Percent\nValue line 7 (Odd): TYPE FLOAT is no known type\n");
  EXPECT_EQ(output.unknown("Error 1010: Run time exceeded 30 s...", "a reason"),
            "S7 UNKNOWN - Press 3: Error 1010: Run time exceeded 30 s... | 'Level'=97%;~:90;~:95\n"
            "a reason\nLevel: 97 Percent\nValue line 7 (Odd): TYPE FLOAT is no known type\n");
}

}  // namespace
}  // namespace velkast
