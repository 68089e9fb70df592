#include "report/influx_writer.h"

#include <limits>

#include <vector>

#include "report/format.h"
#include "report/held_writer.h"
#include "report/plugin_writer.h"

namespace velkast {

namespace {

// `text` in UTF-8, controls blank, with a "\" before each of `escaped`.
std::string escaped(std::string_view text, std::string_view escapedCharacters) {
  std::string out;
  for (const char c : utf8Text(text, true)) {
    if (escapedCharacters.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// A name of the protocol's (a key, a tag's value) with `escapedCharacters`
// escaped. A backslash is no escape in a name but before one of them, so
// one that ends the name or stands before one of them cannot be written as
// itself: it becomes "/".
std::string escapedName(std::string_view name, std::string_view escapedCharacters) {
  const std::string text = utf8Text(name, true);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      const bool ambiguous = i + 1 == text.size() || escapedCharacters.find(text[i + 1]) != std::string_view::npos;
      out += ambiguous ? '/' : '\\';
      continue;
    }
    if (escapedCharacters.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The run's own fields, after the channels'.
constexpr std::string_view kErrorsKey = "velkast_errors";
constexpr std::string_view kErrorTextKey = "velkast_error_text";

// Keeps the run as the other held dialects do, and makes its one line at the end.
class InfluxWriter final : public HeldWriter {
 public:
  // A channel whose key is one the line keeps for itself is an error record
  // instead, and does not count: InfluxDB drops a field "time" without a
  // word, and a second field of one name would stand for the first.
  std::optional<std::string> channel(const Channel& channel, int32_t number) override {
    const std::string key = influxKey(channel.Name);
    if (key == "time" || key == kErrorsKey || key == kErrorTextKey) {
      error("Value " + channel.Name + ": InfluxDB keeps the field \"" + key +
            "\" for itself or the run, so the value line needs another name");
      return std::nullopt;
    }
    return HeldWriter::channel(channel, number);
  }

  // Its field's key, whatever its letter case: one channel to the plugins' command line.
  std::string channelIdentity(std::string_view name) const override { return labelIdentity(name); }

 private:
  // A channel's field: a number of the PLC's own type, or a text.
  RenderedChannel rendered(const Channel& channel) const override {
    std::string value;
    if (const auto* text = std::get_if<std::string>(&channel.Value)) value = influxString(*text);
    else if (std::holds_alternative<float>(channel.Value) || std::holds_alternative<double>(channel.Value))
      value = valueText(channel.Value);  // a decimal: LREAL, a scaled value
    else if (const auto* wide = std::get_if<uint64_t>(&channel.Value);
             wide && *wide > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      value = valueText(channel.Value) + ".0";  // past InfluxDB 1's integers: a decimal, not a wrapped number
    else value = valueText(channel.Value) + "i";
    return {0, influxKey(channel.Name) + "=" + value};
  }

  // The run's line; an early error's reason is for standard error, not for it.
  std::string document(const HeldRun& run, const HeldEnd& end) const override {
    const std::vector<std::string_view> errors = errorsOf(run, end);
    std::string text;
    for (const std::string_view one : errors) text.append(text.empty() ? "" : "; ").append(one);
    std::string out = influxMeasurement("velkast");
    if (!utf8Text(run.Plc, true).empty()) out += ",plc=" + influxKey(run.Plc);
    out += " ";
    for (const RenderedChannel& field : run.Channels) out.append(field.Text).append(",");
    out.append(kErrorsKey).append("=").append(std::to_string(errors.size())).append("i,");
    out.append(kErrorTextKey).append("=").append(influxString(text)).append("\n");
    return out;
  }
};

}  // namespace

std::string influxMeasurement(std::string_view name) { return escapedName(name, ", "); }
std::string influxKey(std::string_view name) { return escapedName(name, ",= "); }
std::string influxString(std::string_view text) { return "\"" + escaped(text, "\"\\") + "\""; }

std::unique_ptr<DialectWriter> makeInfluxWriter() { return std::make_unique<InfluxWriter>(); }

}  // namespace velkast
