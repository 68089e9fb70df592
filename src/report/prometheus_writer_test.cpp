#include "report/prometheus_writer.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace velkast {
namespace {

Channel channel(std::string name, Value value, Unit unit = {}) {
  return Channel{std::move(name), std::move(value), std::move(unit), {}, {}, Role::Other, {}};
}

TEST(PrometheusWriter, LabelValuesEscapedAsTheFormatSays) {
  const struct {
    std::string_view text, label;
  } cases[] = {
      {"Tank level", R"("Tank level")"},
      {"Bob's \"best\" = speed, 2", R"("Bob's \"best\" = speed, 2")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"line\r\nnext\ttab", R"("line \nnext tab")"},
      {std::string_view("nul\0end", 7), R"("nul end")"},
      {"S\xC3\xBC" "d", "\"S\xC3\xBC" "d\""},
      {"", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(labelValue(c.text), c.label) << c.text;
  EXPECT_EQ(labelValue("S\xFC" "d").find('\xFC'), std::string::npos) << "UTF-8, whatever the PLC sent";
}

TEST(PrometheusWriter, FamiliesWithHelpTypeAndTheirSamplesTogether) {
  const auto writer = makePrometheusWriter();
  writer->setTitle("Press 3");
  writer->channel(channel("PLC Status", int64_t{8}), 1);
  writer->channel(channel("Connect Time", int64_t{3}, {UnitKind::Milliseconds, ""}), 2);
  writer->channel(channel("Tank level", 21.5f, {UnitKind::Percent, "Percent"}), 3);
  writer->channel(channel("Wait", 1.5f, {UnitKind::Seconds, "s"}), 4);
  writer->channel(channel("Order code", std::string("6ES7 315")), 5);
  writer->channel(channel("Pump", false), 6);
  writer->failedRead({"Value Far", "SPS CPU : Address out of range", false});
  writer->failedRead({"Value Far", "SPS CPU : Address out of range", false});
  EXPECT_EQ(writer->closing(),
            "# HELP velkast_up Whether the run reached the PLC.\n"
            "# TYPE velkast_up gauge\n"
            "velkast_up{plc=\"Press 3\"} 1\n"
            "# HELP velkast_value A channel's value.\n"
            "# TYPE velkast_value gauge\n"
            "velkast_value{plc=\"Press 3\",channel=\"PLC Status\"} 8\n"
            "velkast_value{plc=\"Press 3\",channel=\"Tank level\"} 21.5\n"
            "velkast_value{plc=\"Press 3\",channel=\"Pump\"} 0\n"
            "# HELP velkast_value_seconds A channel's time in seconds.\n"
            "# TYPE velkast_value_seconds gauge\n"
            "velkast_value_seconds{plc=\"Press 3\",channel=\"Connect Time\"} 0.003\n"
            "velkast_value_seconds{plc=\"Press 3\",channel=\"Wait\"} 1.5\n"
            "# HELP velkast_text_info A channel's text, in the label value.\n"
            "# TYPE velkast_text_info gauge\n"
            "velkast_text_info{plc=\"Press 3\",channel=\"Order code\",value=\"6ES7 315\"} 1\n"
            "# HELP velkast_errors The run's error records.\n"
            "# TYPE velkast_errors gauge\n"
            "velkast_errors{plc=\"Press 3\"} 2\n"
            "# HELP velkast_error_info An error record's text, in the label error.\n"
            "# TYPE velkast_error_info gauge\n"
            "velkast_error_info{plc=\"Press 3\",error=\"Value Far: SPS CPU : Address out of range\"} 1\n");
}

TEST(PrometheusWriter, NotReachedAndEnded) {
  const auto refused = makePrometheusWriter();
  refused->failedRead({"Unit Connection", "TCP : Connection timed out", false});
  const std::string text = refused->closing();
  EXPECT_NE(text.find("velkast_up{plc=\"\"} 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("velkast_errors{plc=\"\"} 1\n"), std::string::npos) << text;
  // The last words fit in what the platform keeps for them, with the longest description.
  const auto writer = makePrometheusWriter();
  writer->setTitle(std::string(99, '"'));
  const LastWords words = writer->lastWords("Error: the run was ended from outside ({call})");
  EXPECT_LE(words.IfOpen.size(), platform::kMostLastWordsBytes) << words.IfOpen;
  std::string escaped;
  for (int i = 0; i < 99; ++i) escaped += "\\\"";
  EXPECT_NE(words.IfOpen.find("velkast_up{plc=\"" + escaped + "\"} 0\n"), std::string::npos) << words.IfOpen;
  EXPECT_EQ(words.ExitCode, 0);
  EXPECT_TRUE(writer->speaksOnStandardError());
}

}  // namespace
}  // namespace velkast
