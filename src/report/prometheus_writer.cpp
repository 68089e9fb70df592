#include "report/prometheus_writer.h"

#include <algorithm>
#include <vector>

#include "report/format.h"
#include "report/held_writer.h"

namespace velkast {

namespace {

// A time channel's value in seconds; nothing for any other channel.
std::optional<std::string> secondsOf(const Channel& channel) {
  if (channel.Unit.Kind == UnitKind::Seconds) return valueText(channel.Value);
  if (channel.Unit.Kind != UnitKind::Milliseconds) return std::nullopt;
  if (const auto* whole = std::get_if<int64_t>(&channel.Value)) return numberText(static_cast<double>(*whole) / 1000);
  if (const auto* real = std::get_if<float>(&channel.Value)) return numberText(static_cast<double>(*real) / 1000);
  if (const auto* wide = std::get_if<double>(&channel.Value)) return numberText(*wide / 1000);
  return std::nullopt;
}

// A family's HELP and TYPE lines, then a sample for each of `rests`: its
// name, `head` (the labels' start) and the rest. Nothing when it has none.
void appendFamily(std::string& text, std::string_view name, std::string_view help, std::string_view head,
                  const std::vector<std::string_view>& rests) {
  if (rests.empty()) return;
  text.append("# HELP ").append(name).append(" ").append(help).append("\n# TYPE ").append(name).append(" gauge\n");
  for (const std::string_view rest : rests) text.append(name).append(head).append(rest).append("\n");
}

// The families of the channels' samples, as RenderedChannel::Part numbers them.
enum ChannelFamily { kValues, kTimes, kTexts };

class PrometheusWriter final : public HeldWriter {
  // The sample's labels after the PLC's, and its value: ",channel=...} 21.5".
  RenderedChannel rendered(const Channel& channel) const override {
    const std::string labels = ",channel=" + labelValue(channel.Name);
    if (const auto* text = std::get_if<std::string>(&channel.Value))
      return {kTexts, labels + ",value=" + labelValue(*text) + "} 1"};
    if (const std::optional<std::string> seconds = secondsOf(channel)) return {kTimes, labels + "} " + *seconds};
    return {kValues, labels + "} " + valueText(channel.Value)};
  }

  std::string document(const HeldRun& run, const HeldEnd& end) const override {
    const std::vector<std::string_view> records = errorsOf(run, end);
    const std::string plc = "{plc=" + labelValue(run.Plc);
    std::vector<std::string_view> channels[3];  // each sample's labels after the PLC's, and its value, by family
    for (const RenderedChannel& channel : run.Channels) channels[channel.Part].push_back(channel.Text);
    // Two samples of one family with the same labels would spoil the scrape.
    std::vector<std::string> errorLabels;
    for (const std::string_view error : records) {
      std::string labels = ",error=" + labelValue(error) + "} 1";
      if (std::find(errorLabels.begin(), errorLabels.end(), labels) == errorLabels.end())
        errorLabels.push_back(std::move(labels));
    }
    const std::string errorCount = "} " + std::to_string(records.size());
    std::string text;
    text.reserve(256 + run.Channels.size() * (plc.size() + 64));
    appendFamily(text, "velkast_up", "Whether the run reached the PLC.", plc, {run.Connected ? "} 1" : "} 0"});
    appendFamily(text, "velkast_value", "A channel's value.", plc, channels[kValues]);
    appendFamily(text, "velkast_value_seconds", "A channel's time in seconds.", plc, channels[kTimes]);
    appendFamily(text, "velkast_text_info", "A channel's text, in the label value.", plc, channels[kTexts]);
    appendFamily(text, "velkast_errors", "The run's error records.", plc, {errorCount});
    appendFamily(text, "velkast_error_info", "An error record's text, in the label error.", plc,
                 {errorLabels.begin(), errorLabels.end()});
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
