#include "report/prometheus_writer.h"

#include <algorithm>
#include <vector>

#include "report/format.h"
#include "report/held_writer.h"

namespace velkast {

namespace {

// One metric family: its lines, written together.
struct Family {
  std::string_view Name;
  std::string_view Help;
  std::vector<std::string> Samples;  // each "{labels} value"
};

// A time channel's value in seconds; nothing for any other channel.
std::optional<std::string> secondsOf(const Channel& channel) {
  if (channel.Unit.Kind == UnitKind::Seconds) return valueText(channel.Value);
  if (channel.Unit.Kind != UnitKind::Milliseconds) return std::nullopt;
  if (const auto* whole = std::get_if<int64_t>(&channel.Value)) return numberText(static_cast<double>(*whole) / 1000);
  if (const auto* real = std::get_if<float>(&channel.Value)) return numberText(static_cast<double>(*real) / 1000);
  if (const auto* wide = std::get_if<double>(&channel.Value)) return numberText(*wide / 1000);
  return std::nullopt;
}

class PrometheusWriter final : public HeldWriter {
  std::string document(const HeldRun& run) const override {
    const std::string plc = "plc=" + labelValue(run.Plc);
    Family up{"velkast_up", "Whether the run reached the PLC.", {"{" + plc + "} " + (run.Connected ? "1" : "0")}};
    Family values{"velkast_value", "A channel's value.", {}};
    Family times{"velkast_value_seconds", "A channel's time in seconds.", {}};
    Family texts{"velkast_text_info", "A channel's text, in the label value.", {}};
    for (const Channel& channel : run.Channels) {
      const std::string labels = "{" + plc + ",channel=" + labelValue(channel.Name);
      if (const auto* text = std::get_if<std::string>(&channel.Value))
        texts.Samples.push_back(labels + ",value=" + labelValue(*text) + "} 1");
      else if (const std::optional<std::string> seconds = secondsOf(channel))
        times.Samples.push_back(labels + "} " + *seconds);
      else
        values.Samples.push_back(labels + "} " + valueText(channel.Value));
    }
    Family errors{"velkast_errors", "The run's error records.", {"{" + plc + "} " + std::to_string(run.Errors.size())}};
    Family errorTexts{"velkast_error_info", "An error record's text, in the label error.", {}};
    for (const std::string& error : run.Errors) {
      const std::string sample = "{" + plc + ",error=" + labelValue(error) + "} 1";
      // Two samples of one family with the same labels would spoil the scrape.
      if (std::find(errorTexts.Samples.begin(), errorTexts.Samples.end(), sample) == errorTexts.Samples.end())
        errorTexts.Samples.push_back(sample);
    }
    std::string text;
    for (const Family* family : {&up, &values, &times, &texts, &errors, &errorTexts}) {
      if (family->Samples.empty()) continue;
      const std::string name(family->Name);
      text += "# HELP " + name + " " + std::string(family->Help) + "\n# TYPE " + name + " gauge\n";
      for (const std::string& sample : family->Samples) text += name + sample + "\n";
    }
    return text;
  }
};

}  // namespace

std::string labelValue(std::string_view text) {
  std::string out = "\"";
  for (const char c : utf8Text(text)) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  // Control characters other than LF as blanks, after the escapes: none of them is one.
  std::string blanked;
  appendOneLine(blanked, out);
  return blanked + "\"";
}

std::unique_ptr<DialectWriter> makePrometheusWriter() { return std::make_unique<PrometheusWriter>(); }

}  // namespace velkast
