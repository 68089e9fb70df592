#include "report/plugin_output.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "report/format.h"
#include "utf8.h"

namespace velkast {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The longest summary of causes the first line holds; the rest are counted.
// The first cause always shows, cut to this length if need be.
constexpr std::size_t kLongestCauses = 600;
// What the first line leaves of the output's bytes for the long output's
// notes of what was left out.
constexpr std::size_t kNotesRoom = 128;

std::string_view stateName(PluginState state) {
  switch (state) {
    case PluginState::Ok: return "OK";
    case PluginState::Warning: return "WARNING";
    case PluginState::Critical: return "CRITICAL";
    case PluginState::Unknown: return "UNKNOWN";
  }
  return "UNKNOWN";
}

// How bad a state is, to find the worst: CRITICAL, then WARNING, then UNKNOWN.
int severity(PluginState state) {
  switch (state) {
    case PluginState::Ok: return 0;
    case PluginState::Unknown: return 1;
    case PluginState::Warning: return 2;
    case PluginState::Critical: return 3;
  }
  return 1;
}

double numberOf(const Value& value) {
  if (const auto* whole = std::get_if<int64_t>(&value)) return static_cast<double>(*whole);
  if (const auto* bit = std::get_if<bool>(&value)) return *bit ? 1 : 0;
  return std::get<float>(value);
}

// A value line's limits as ranges: alert below the minimum or above the maximum.
std::optional<Range> rangeOf(const std::optional<double>& low, const std::optional<double>& high) {
  if (!low && !high) return std::nullopt;
  return Range{low.value_or(-kInfinity), high.value_or(kInfinity), false};
}

// The unit of the performance data, only one the guidelines know.
std::string_view perfUnit(const Channel& channel) {
  const std::string_view prtg = channel.Prtg.Unit;
  if (prtg == "TimeResponse") return "ms";
  if (prtg == "TimeSeconds") return "s";
  if (prtg == "Percent" || prtg == "CPU") return "%";
  if (prtg == "BytesMemory" || prtg == "BytesDisk" || prtg == "BytesFile") return "B";
  if (!prtg.empty()) return {};
  const std::string_view unit = channel.Unit;
  if (unit == "mSec") return "ms";
  if (unit == "Bytes") return "B";
  for (const std::string_view known : {"s", "ms", "us", "%", "B", "KB", "MB", "TB", "c"})
    if (unit == known) return known;
  return {};
}

// The unit a long-output line shows after the value.
std::string unitWords(const Channel& channel) {
  if (!channel.Unit.empty()) return " " + pluginText(channel.Unit);
  if (!channel.Prtg.Unit.empty()) return " " + pluginText(channel.Prtg.Unit);
  return {};
}

// The text cut to at most `most` bytes, at a character's start, with "..."
// in place of what was cut.
std::string cutText(std::string text, std::size_t most) {
  if (text.size() <= most) return text;
  std::size_t end = most - 3;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : std::string(between)) + part;
  return text;
}

}  // namespace

std::string pluginText(std::string_view text) {
  std::string out = utf8Text(text, true);
  std::replace(out.begin(), out.end(), '|', '/');
  return out;
}

std::string rangeText(const Range& range) {
  std::string text = range.Inside ? "@" : "";
  if (range.Start == 0 && !range.Inside && range.End != kInfinity) return text + numberText(range.End);
  text += range.Start == -kInfinity ? "~" : numberText(range.Start);
  text += ":";
  if (range.End != kInfinity) text += numberText(range.End);
  return text;
}

std::string perfLabel(std::string_view name) {
  std::string label = pluginText(name);
  std::replace(label.begin(), label.end(), '=', '_');
  return label;
}

std::string labelIdentity(std::string_view name) {
  // Letter case folded: ASCII, and the letters of Latin-1 (U+00C0 to U+00DE
  // but U+00D7, two bytes in UTF-8), which a plant's names hold most.
  std::string label = perfLabel(name);
  for (std::size_t i = 0; i < label.size(); ++i) {
    unsigned char& c = reinterpret_cast<unsigned char&>(label[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    else if (c == 0xC3 && i + 1 < label.size()) {
      unsigned char& next = reinterpret_cast<unsigned char&>(label[++i]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) next = static_cast<unsigned char>(next + 0x20);
    }
  }
  return label;
}

std::string perfDataOf(const Channel& channel, const std::optional<Range>& warning,
                       const std::optional<Range>& critical) {
  std::string label;
  for (const char c : perfLabel(channel.Name)) {
    if (c == '\'') label += "''";
    else label += c;
  }
  std::string data = "'" + label + "'=" + valueText(channel.Value) + std::string(perfUnit(channel));
  const std::string fields[] = {warning ? rangeText(*warning) : "", critical ? rangeText(*critical) : ""};
  const std::size_t used = !fields[1].empty() ? 2 : !fields[0].empty() ? 1 : 0;
  for (std::size_t i = 0; i < used; ++i) data += ";" + fields[i];
  return data;
}

PluginOutput::Ranges PluginOutput::rangesOf(const Channel& channel) const {
  const auto threshold = std::find_if(thresholds_.begin(), thresholds_.end(),
                                      [&](const Threshold& t) { return utf8Text(t.Channel) == utf8Text(channel.Name); });
  if (threshold != thresholds_.end()) return {threshold->Warning, threshold->Critical};
  return {rangeOf(channel.Limits.MinWarning, channel.Limits.MaxWarning),
          rangeOf(channel.Limits.MinError, channel.Limits.MaxError)};
}

PluginOutput::Judged PluginOutput::judge(const Channel& channel, const Ranges& ranges) {
  const std::string name = pluginText(channel.Name);
  if (channel.Kind == ChannelKind::CpuState) {
    const double state = numberOf(channel.Value);
    if (state == 8) return {PluginState::Ok, {}};
    if (state == 4) return {PluginState::Critical, "CPU in STOP"};
    return {PluginState::Unknown, "CPU state unknown"};
  }
  const double value = numberOf(channel.Value);
  const auto cause = [&](const Range& range, std::string_view which) {
    return name + " " + valueText(channel.Value) + (range.Inside ? " inside" : " outside") + " its " +
           std::string(which) + " range " + rangeText(range);
  };
  if (ranges.Critical && ranges.Critical->alerts(value))
    return {PluginState::Critical, cause(*ranges.Critical, "critical")};
  if (ranges.Warning && ranges.Warning->alerts(value)) return {PluginState::Warning, cause(*ranges.Warning, "warning")};
  return {PluginState::Ok, {}};
}

void PluginOutput::add(const Reading& reading) {
  if (const auto* failed = std::get_if<FailedRead>(&reading)) {
    const std::string text = pluginText(failed->Step + ": " + failed->Text);
    judged_.push_back({failed->ConfigurationFault ? PluginState::Unknown : PluginState::Critical, text});
    lines_.push_back(text);
    return;
  }
  const Channel& channel = std::get<Channel>(reading);
  const Ranges ranges = rangesOf(channel);
  const Judged judged = judge(channel, ranges);
  judged_.push_back(judged);
  names_.push_back(utf8Text(channel.Name));
  perfData_.push_back(perfDataOf(channel, ranges.Warning, ranges.Critical));
  std::string shown = valueText(channel.Value);
  switch (channel.Kind) {
    case ChannelKind::CpuState: {
      const double state = numberOf(channel.Value);
      shown = state == 8 ? "RUN" : state == 4 ? "STOP" : "unknown";
      if (judged.State == PluginState::Ok) facts_.push_back(shown);
      break;
    }
    case ChannelKind::NegotiatedPdu: facts_.push_back("PDU " + shown); break;
    case ChannelKind::ConnectTime: facts_.push_back("connected in " + shown + " ms"); break;
    case ChannelKind::PlantValue: ++values_; break;
    case ChannelKind::Plain: break;
  }
  lines_.push_back(pluginText(channel.Name) + ": " + shown + (channel.Kind == ChannelKind::CpuState ? "" : unitWords(channel)));
}

void PluginOutput::addError(std::string_view text) {
  judged_.push_back({PluginState::Unknown, pluginText(text)});
  lines_.push_back(pluginText(text));
}

namespace {

// The output's lines after the first, as far as they fit in the plugin's
// bytes, and a line that says how many did not.
std::string assembled(std::string output, const std::vector<std::string>& more) {
  output += "\n";
  for (std::size_t i = 0; i < more.size(); ++i) {
    const std::string leftOut = "(" + std::to_string(more.size() - i) + " more lines left out)\n";
    // Room for this line, and for the note should a later one not fit.
    const std::size_t after = i + 1 < more.size() ? leftOut.size() : 0;
    if (output.size() + more[i].size() + 1 + after > kMostPluginBytes) {
      output += leftOut;
      break;
    }
    output += more[i] + "\n";
  }
  return output;
}

}  // namespace

std::string PluginOutput::output(PluginState state, std::string_view summary, std::vector<std::string> lines) const {
  std::string first = "S7 " + std::string(stateName(state)) + " - " + (title_.empty() ? "" : pluginText(title_) + ": ");
  first += summary;
  // The performance data, the first whole, as far as the first line leaves
  // room for the notes after it.
  std::size_t shown = 0;
  for (const std::string& datum : perfData_) {
    const std::string_view between = shown == 0 ? " | " : " ";
    if (first.size() + between.size() + datum.size() + 1 + kNotesRoom > kMostPluginBytes) break;
    first += between;
    first += datum;
    ++shown;
  }
  if (const std::size_t left = perfData_.size() - shown; left > 0)
    lines.insert(lines.begin(), "(" + std::to_string(left) + " of " + std::to_string(perfData_.size()) +
                                    " channels' performance data left out)");
  return assembled(std::move(first), lines);
}

std::string PluginOutput::whole(PluginState& state) const {
  // A range the command line gives a channel that the run did not read is a
  // mistake of the arguments (a misspelt name), not a check that passed.
  std::vector<Judged> judged = judged_;
  std::vector<std::string> lines = lines_;
  for (const Threshold& threshold : thresholds_) {
    if (std::find(names_.begin(), names_.end(), utf8Text(threshold.Channel)) != names_.end()) continue;
    const std::string cause = "no channel " + pluginText(threshold.Channel) + " to hold to its range";
    judged.push_back({PluginState::Unknown, cause});
    lines.push_back(cause);
  }
  state = PluginState::Ok;
  for (const Judged& one : judged)
    if (severity(one.State) > severity(state)) state = one.State;
  std::string summary;
  if (state == PluginState::Ok) {
    std::vector<std::string> facts = facts_;
    if (values_ > 0) facts.push_back(std::to_string(values_) + (values_ == 1 ? " value" : " values"));
    if (facts.empty()) facts.push_back(std::to_string(names_.size()) + (names_.size() == 1 ? " channel" : " channels"));
    summary = joined(facts, ", ");
  } else {
    std::size_t left = 0;
    for (const Judged& one : judged) {
      if (one.State != state) continue;
      if (summary.empty()) {
        summary = cutText(one.Cause, kLongestCauses);  // the first cause always shows
      } else if (summary.size() + 2 + one.Cause.size() > kLongestCauses) {
        ++left;
      } else {
        summary += "; " + one.Cause;
      }
    }
    if (left > 0) summary += " (and " + std::to_string(left) + " more)";
  }
  return output(state, summary, std::move(lines));
}

std::string PluginOutput::unknown(std::string_view text, std::string_view more) const {
  std::vector<std::string> lines;
  if (!more.empty()) lines.push_back(pluginText(more));
  lines.insert(lines.end(), lines_.begin(), lines_.end());
  return output(PluginState::Unknown, cutText(pluginText(text), kLongestCauses), std::move(lines));
}

}  // namespace velkast
