#include "report/influx_writer.h"

#include <gtest/gtest.h>

#include "report/checkmk_writer.h"
#include "support/checkmk_local.h"

namespace velkast {
namespace {

Channel channel(std::string name, Value value, ValueNames names = {}) {
  return Channel{std::move(name), std::move(value), {}, std::move(names), {}, Role::Other, {}};
}

// Names and texts that must be escaped, as each new dialect writes them: the
// line protocol's keys and strings, Checkmk's metric and service names.
TEST(InfluxAndCheckmk, EscapingTable) {
  const struct {
    std::string_view text, influxKey, influxString, metric, service;
  } cases[] = {
      {"Tank level", "Tank\\ level", "\"Tank level\"", "Tank_level", "Tank level"},
      {"Bob's \"fast\"", "Bob's\\ \"fast\"", "\"Bob's \\\"fast\\\"\"", "Bob_s__fast_", "Bob's 'fast'"},
      {"a=b,c", "a\\=b\\,c", "\"a=b,c\"", "a_b_c", "a=b,c"},
      {"C:\\data\\", "C:\\data/", "\"C:\\\\data\\\\\"", "C__data_", "C:\\data\\"},
      {"a\\ b", "a/\\ b", "\"a\\\\ b\"", "a__b", "a\\ b"},
      {"F\xC3\xBCllstand", "F\xC3\xBCllstand", "\"F\xC3\xBCllstand\"", "F__llstand", "F\xC3\xBCllstand"},
      {"Line\r\nforged", "Line\\ \\ forged", "\"Line  forged\"", "Line__forged", "Line  forged"},
      {"in|out", "in|out", "\"in|out\"", "in_out", "in/out"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(influxKey(c.text), c.influxKey) << c.text;
    EXPECT_EQ(influxString(c.text), c.influxString) << c.text;
    EXPECT_EQ(checkmkMetricName(c.text), c.metric) << c.text;
    EXPECT_EQ(checkmkServiceName(c.text), c.service) << c.text;
  }
  EXPECT_EQ(influxMeasurement("a b,c=d"), "a\\ b\\,c=d");
}

TEST(InfluxWriter, OneLineWithEveryFieldOfItsType) {
  auto writer = makeInfluxWriter();
  writer->setTitle("Press 3, Hall A");
  EXPECT_EQ(writer->opening(), "");
  EXPECT_EQ(writer->channel(channel("PLC Status", int64_t{8}, {States::CpuState, {}}), 1), std::string());
  writer->channel(channel("Tank level", 21.5f), 2);
  writer->channel(channel("Whole", -3.0f), 3);
  writer->channel(channel("Pump running", true, {States::OnOff, {}}), 4);
  writer->channel(channel("Recipe", std::string("Brot \"500\"")), 5);
  writer->channel(channel("Scaled", 42.25), 6);
  writer->channel(channel("Parts", uint64_t{5}), 7);
  writer->channel(channel("Total", UINT64_MAX), 8);
  EXPECT_EQ(writer->failedRead(FailedRead{"Value Far", "SPS CPU : Address out of range", false}), "");
  EXPECT_EQ(writer->closing(),
            "velkast,plc=Press\\ 3\\,\\ Hall\\ A PLC\\ Status=8i,Tank\\ level=21.5,Whole=-3,Pump\\ running=1i,"
            "Recipe=\"Brot \\\"500\\\"\",Scaled=42.25,Parts=5i,Total=18446744073709551615.0,velkast_errors=1i,velkast_error_text=\"Value Far: SPS CPU : Address out of "
            "range\"\n");
  EXPECT_EQ(writer->exitCode(false), 0);
  EXPECT_EQ(writer->exitCode(true), 1);
}

// A key the line keeps for itself: the time stamp's (InfluxDB drops such a
// field silently) and the run's own two. Each is an error record, not a field.
TEST(InfluxWriter, AValueNamedAsAFieldTheLineKeepsIsAnErrorRecord) {
  for (const std::string name : {"time", "velkast_errors", "velkast_error_text"}) {
    auto writer = makeInfluxWriter();
    EXPECT_EQ(writer->channel(channel(name, int64_t{5}), 1), std::nullopt) << name;
    writer->channel(channel("Time", int64_t{6}), 1);
    EXPECT_EQ(writer->closing(), "velkast Time=6i,velkast_errors=1i,velkast_error_text=\"Value " + name +
                                     ": InfluxDB keeps the field \\\"" + name +
                                     "\\\" for itself or the run, so the value line needs another name\"\n");
  }
}

TEST(InfluxWriter, AnEarlyErrorOrTheDeadlineIsAWholeLine) {
  auto writer = makeInfluxWriter();
  EXPECT_EQ(writer->earlyError("Error 1006: Profile /x/P.prf missing...", "a reason"),
            "velkast velkast_errors=1i,velkast_error_text=\"Error 1006: Profile /x/P.prf missing...\"\n");
  writer = makeInfluxWriter();
  writer->setTitle("Kiln");
  writer->channel(channel("Max PDU Length", int64_t{480}), 1);
  const LastWords words = writer->lastWords("Error 1010: Run time exceeded 30 s...");
  const std::string expected =
      "velkast,plc=Kiln Max\\ PDU\\ Length=480i,velkast_errors=1i,velkast_error_text=\"Error 1010: Run time exceeded 30 "
      "s...\"\n";
  EXPECT_EQ(words.IfNotStarted, expected);
  EXPECT_EQ(words.IfOpen, expected);
  EXPECT_EQ(writer->fatal("Error 1010: Run time exceeded 30 s..."), expected);
}

// A local check's line, read back by the documentation's grammar.
testing::LocalCheck readBack(const std::string& line) {
  EXPECT_TRUE(line.ends_with("\n")) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  std::string error;
  const auto check = testing::parseLocalCheck(std::string_view(line).substr(0, line.size() - 1), error);
  EXPECT_TRUE(check) << error;
  return check.value_or(testing::LocalCheck{});
}

TEST(CheckmkWriter, StateServiceMetricsAndTheNagiosText) {
  auto writer = makeCheckmkWriter();
  writer->setTitle("Press \"3\"");
  Channel level = channel("Tank level", 97.0f);
  level.Limits.MaxWarning = 90;
  level.Limits.MaxError = 95;
  writer->channel(channel("PLC Status", int64_t{8}, {States::CpuState, {}}), 1);
  writer->channel(level, 2);
  writer->channel(channel("Tank-level", int64_t{3}), 3);
  writer->channel(channel("Recipe", std::string("Brot")), 4);
  const std::string line = writer->closing();
  EXPECT_EQ(line,
            "2 \"S7 Press '3'\" PLC_Status=8|Tank_level=97;90;95|Tank_level_2=3 "
            "Press \"3\": Tank level 97 outside its critical range ~:95\n");
  const testing::LocalCheck check = readBack(line);
  EXPECT_EQ(check.State, "2");
  EXPECT_EQ(check.Service, "S7 Press '3'");
  ASSERT_EQ(check.Metrics.size(), 3u);
  EXPECT_EQ(check.Metrics[1].Warning, "90");
  EXPECT_EQ(check.Metrics[1].Critical, "95");
  EXPECT_EQ(writer->exitCode(false), 0);
}

TEST(CheckmkWriter, NoMetricsAndUnknownEnds) {
  auto writer = makeCheckmkWriter();
  EXPECT_EQ(writer->earlyError("Error 1006: Profile P.prf missing...", "why"),
            "3 \"S7\" - Error 1006: Profile P.prf missing...\n");
  writer = makeCheckmkWriter();
  writer->setTitle("Kiln");
  writer->channel(channel("Max PDU Length", int64_t{480}), 1);
  EXPECT_EQ(writer->lastWords("Error 1010: Run time exceeded 30 s...").IfOpen,
            "3 \"S7 Kiln\" Max_PDU_Length=480 Kiln: Error 1010: Run time exceeded 30 s...\n");
  readBack(writer->fatal("SPS Library fault in Cli_GetCpInfo"));
  writer = makeCheckmkWriter();
  writer->setTitle("Kiln");
  writer->channel(channel("Recipe", std::string("a\r\nb")), 1);
  const testing::LocalCheck ok = readBack(writer->closing());
  EXPECT_EQ(ok.State, "0");
  EXPECT_TRUE(ok.Metrics.empty());
  EXPECT_EQ(ok.Detail, "Kiln: 1 channel");
}

}  // namespace
}  // namespace velkast
