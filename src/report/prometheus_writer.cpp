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
    std::string text;
    text.reserve(256 + run.Channels.size() * (plc.size() + 64));
    // A family's HELP and TYPE lines, then its samples, each its name and "{labels} value".
    const auto family = [&text](std::string_view name, std::string_view help, const auto& samples) {
      bool first = true;
      samples([&](std::string_view head, std::string_view rest) {
        if (first) {
          text.append("# HELP ").append(name).append(" ").append(help).append("\n# TYPE ").append(name).append(" gauge\n");
          first = false;
        }
        text.append(name).append(head).append(rest).append("\n");
      });
    };
    family("velkast_up", "Whether the run reached the PLC.",
           [&](const auto& sample) { sample(plc, run.Connected ? "} 1" : "} 0"); });
    const std::pair<std::string_view, std::string_view> channelFamilies[] = {
        {"velkast_value", "A channel's value."},
        {"velkast_value_seconds", "A channel's time in seconds."},
        {"velkast_text_info", "A channel's text, in the label value."}};
    for (const int part : {kValues, kTimes, kTexts})
      family(channelFamilies[part].first, channelFamilies[part].second, [&](const auto& sample) {
        for (const RenderedChannel& channel : run.Channels)
          if (channel.Part == part) sample(plc, channel.Text);
      });
    family("velkast_errors", "The run's error records.",
           [&](const auto& sample) { sample(plc, "} " + std::to_string(records.size())); });
    // Two samples of one family with the same labels would spoil the scrape.
    std::vector<std::string> errorLabels;
    for (const std::string_view error : records) {
      std::string labels = ",error=" + labelValue(error) + "} 1";
      if (std::find(errorLabels.begin(), errorLabels.end(), labels) == errorLabels.end())
        errorLabels.push_back(std::move(labels));
    }
    family("velkast_error_info", "An error record's text, in the label error.", [&](const auto& sample) {
      for (const std::string& labels : errorLabels) sample(plc, labels);
    });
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
