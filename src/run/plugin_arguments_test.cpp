#include "run/plugin_arguments.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velkast {
namespace {

TEST(ParseRange, TheGuidelinesForms) {
  const double inf = INFINITY;
  const struct {
    std::string_view text;
    Range range;
  } cases[] = {
      {"10", {0, 10, false}},     {"10:", {10, inf, false}},  {"~:10", {-inf, 10, false}},
      {"10:20", {10, 20, false}}, {"@10:20", {10, 20, true}}, {"-5.5:0.25", {-5.5, 0.25, false}},
      {"+3", {0, 3, false}},
  };
  for (const auto& c : cases) {
    const auto range = parseRange(c.text);
    ASSERT_TRUE(range) << c.text;
    EXPECT_EQ(range->Start, c.range.Start) << c.text;
    EXPECT_EQ(range->End, c.range.End) << c.text;
    EXPECT_EQ(range->Inside, c.range.Inside) << c.text;
  }
  for (const std::string_view text : {"", "x", "10:5", "1e999", ":", ":10", "@", "~", "10:x", "nan"})
    EXPECT_FALSE(parseRange(text)) << text;
  EXPECT_TRUE(parseRange("10")->alerts(11));
  EXPECT_TRUE(parseRange("10")->alerts(-1));
  EXPECT_FALSE(parseRange("10")->alerts(10));
  EXPECT_TRUE(parseRange("@10:20")->alerts(15));
  EXPECT_FALSE(parseRange("~:10")->alerts(-1e9));
}

TEST(ParsePluginArguments, OptionsAnywhereAndTheRestInOrder) {
  const auto parsed = parsePluginArguments({"-w", "Connect Time=100", "Plant.prf", "--home=/etc/velkast", "PlcStatus",
                                            "--critical", " Connect Time = 500 ", "-c", "Tank=@0:10", "Profiler.Prf"});
  ASSERT_TRUE(parsed) << parsed.failure().Text;
  EXPECT_EQ(parsed->Positional, (std::vector<std::string>{"Plant.prf", "PlcStatus", "Profiler.Prf"}));
  EXPECT_EQ(parsed->Home, "/etc/velkast");
  ASSERT_EQ(parsed->Thresholds.size(), 2u);
  EXPECT_EQ(parsed->Thresholds[0].Channel, "Connect Time");
  EXPECT_EQ(parsed->Thresholds[0].Warning->End, 100);
  EXPECT_EQ(parsed->Thresholds[0].Critical->End, 500);
  EXPECT_EQ(parsed->Thresholds[1].Channel, "Tank");
  EXPECT_FALSE(parsed->Thresholds[1].Warning);
  EXPECT_TRUE(parsed->Thresholds[1].Critical->Inside);
  EXPECT_FALSE(parsed->Help);
}

TEST(ParsePluginArguments, AddressDeadlineAndChannels) {
  const auto parsed = parsePluginArguments({"-H", "plc-7.example", "P.prf", "--timeout=9", "--channel", "Tank level",
                                            "PlcValues", "--channel=PLC Status", "--channel", "Tank level"});
  ASSERT_TRUE(parsed) << parsed.failure().Text;
  EXPECT_EQ(parsed->Address, "plc-7.example");
  EXPECT_EQ(parsed->DeadlineSeconds, 9);
  EXPECT_EQ(parsed->Channels, (std::vector<std::string>{"Tank level", "PLC Status"}));
  EXPECT_EQ(parsed->Positional, (std::vector<std::string>{"P.prf", "PlcValues"}));
  EXPECT_EQ(parsePluginArguments({"P.prf", "-t", "300", "--hostname", "10.0.0.1"})->DeadlineSeconds, 300);
  EXPECT_FALSE(parsePluginArguments({"P.prf"})->DeadlineSeconds) << "the run's own deadline";
}

TEST(ParsePluginArguments, HelpVersionAndMistakes) {
  EXPECT_TRUE(parsePluginArguments({"--help"})->Help);
  EXPECT_TRUE(parsePluginArguments({"-h"})->Help);
  EXPECT_TRUE(parsePluginArguments({"--version"})->Version);
  const std::pair<std::vector<std::string>, std::string> mistakes[] = {
      {{"P.prf", "--help"}, "unknown option --help"},
      {{"P.prf", "-x"}, "unknown option -x"},
      {{"--home"}, "--home needs a folder"},
      {{"-w"}, "--warning needs CHANNEL=RANGE"},
      {{"-c", "Connect Time"}, "--critical needs CHANNEL=RANGE"},
      {{"-c", "Connect Time=abc"}, "--critical Connect Time=abc holds no channel and range"},
      {{"-w", "=10"}, "--warning =10 holds no channel and range"},
      {{}, "no profile given"},
      {{"P.prf", "-H"}, "-H needs the PLC's address"},
      {{"P.prf", "-H", "10.0.0.1 x"}, "-H 10.0.0.1 x is no address"},
      {{"P.prf", "-H", "10.0.0.1\r\n"}, "-H 10.0.0.1\r\n is no address"},
      {{"P.prf", "-H", std::string(100, '1')}, "-H " + std::string(100, '1') + " is no address"},
      {{"P.prf", "-t", "0"}, "-t needs 1 to 300 seconds"},
      {{"P.prf", "-t", "301"}, "-t needs 1 to 300 seconds"},
      {{"P.prf", "-t", "1e1"}, "-t needs 1 to 300 seconds"},
      {{"P.prf", "-t", "-5"}, "-t needs 1 to 300 seconds"},
      {{"P.prf", "--timeout"}, "-t needs 1 to 300 seconds"},
      {{"P.prf", "--channel", " "}, "--channel needs a channel's name"},
  };
  for (const auto& [arguments, text] : mistakes) {
    const auto parsed = parsePluginArguments(arguments);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.failure().Text, text);
    EXPECT_EQ(parsed.failure().Reason, pluginUsage());
  }
}

TEST(ParsePluginArguments, TextfileFolder) {
  const auto parsed = parsePluginArguments({"--textfile", "/var/lib/prometheus/node-exporter", "P.prf", "PlcStatus"});
  ASSERT_TRUE(parsed) << parsed.failure().Text;
  EXPECT_EQ(parsed->Textfile, "/var/lib/prometheus/node-exporter");
  EXPECT_EQ(parsed->Positional, (std::vector<std::string>{"P.prf", "PlcStatus"}));
  EXPECT_EQ(parsePluginArguments({"P.prf", "--textfile=out"})->Textfile, "out");
  for (const auto& arguments : {std::vector<std::string>{"P.prf", "--textfile"}, {"--textfile=", "P.prf"}}) {
    const auto missing = parsePluginArguments(arguments);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().Text, "--textfile needs a folder");
  }
}

}  // namespace
}  // namespace velkast
