#include "report/influx_writer.h"

#include <limits>

#include <vector>

#include "report/format.h"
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

class InfluxWriter final : public DialectWriter {
 public:
  std::string opening() override { return {}; }

  // Takes a channel's field: a number of the PLC's own type, or a text. A
  // channel whose key is one the line keeps for itself is an error record
  // instead, and does not count: InfluxDB drops a field "time" without a
  // word, and a second field of one name would stand for the first.
  std::optional<std::string> channel(const Channel& channel, int32_t) override {
    const std::string key = influxKey(channel.Name);
    if (key == "time" || key == kErrorsKey || key == kErrorTextKey) {
      errors_.push_back("Value " + channel.Name + ": InfluxDB keeps the field \"" + key +
                        "\" for itself or the run, so the value line needs another name");
      return std::nullopt;
    }
    std::string value;
    if (const auto* text = std::get_if<std::string>(&channel.Value)) value = influxString(*text);
    else if (std::holds_alternative<float>(channel.Value) || std::holds_alternative<double>(channel.Value))
      value = valueText(channel.Value);  // a decimal: LREAL, a scaled value
    else if (const auto* wide = std::get_if<uint64_t>(&channel.Value);
             wide && *wide > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      value = valueText(channel.Value) + ".0";  // past InfluxDB 1's integers: a decimal, not a wrapped number
    else value = valueText(channel.Value) + "i";
    fields_.push_back(key + "=" + value);
    return std::string();
  }

  std::string failedRead(const FailedRead& failed) override { return error(failed.Step + ": " + failed.Text); }
  std::string summary(std::string_view) override { return {}; }
  std::string error(std::string_view text) override {
    errors_.push_back(std::string(text));
    return {};
  }
  std::string fatal(std::string_view text) override { return line(text); }
  std::string closing() override { return line({}); }
  std::string earlyError(std::string_view text, std::string_view) override { return line(text); }
  // A usage is for a person: as it is.
  std::string help(std::string_view text) override { return std::string(text); }
  LastWords lastWords(std::string_view text) const override {
    const std::string words = line(text);
    return {words, words, 0, 1};
  }

  int exitCode(bool failed) const override { return failed ? 1 : 0; }
  bool waitsAfterDocument() const override { return false; }
  bool holdsOutput() const override { return true; }
  int32_t mostChannels() const override { return 50; }
  // Its field's key, whatever its letter case: one channel to the plugins' command line.
  std::string channelIdentity(std::string_view name) const override { return labelIdentity(name); }

  void setTitle(std::string title) override { title_ = std::move(title); }

 private:
  // The run's line, with `last` as its last error record when given.
  std::string line(std::string_view last) const {
    std::vector<std::string> errors = errors_;
    if (!last.empty()) errors.emplace_back(last);
    std::string text;
    for (const std::string& one : errors) text += (text.empty() ? "" : "; ") + one;
    std::string out = influxMeasurement("velkast");
    if (!utf8Text(title_, true).empty()) out += ",plc=" + influxKey(title_);
    out += " ";
    for (const std::string& field : fields_) out.append(field).append(",");
    out.append(kErrorsKey).append("=").append(std::to_string(errors.size())).append("i,");
    out.append(kErrorTextKey).append("=").append(influxString(text)).append("\n");
    return out;
  }

  std::string title_;
  std::vector<std::string> fields_;  // key=value, one a channel
  std::vector<std::string> errors_;  // the error records' texts
};

}  // namespace

std::string influxMeasurement(std::string_view name) { return escapedName(name, ", "); }
std::string influxKey(std::string_view name) { return escapedName(name, ",= "); }
std::string influxString(std::string_view text) { return "\"" + escaped(text, "\"\\") + "\""; }

std::unique_ptr<DialectWriter> makeInfluxWriter() { return std::make_unique<InfluxWriter>(); }

}  // namespace velkast
