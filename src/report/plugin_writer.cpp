#include "report/plugin_writer.h"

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

// A value as a number; not for a text.
double numberOf(const Value& value) {
  if (const auto* whole = std::get_if<int64_t>(&value)) return static_cast<double>(*whole);
  if (const auto* bit = std::get_if<bool>(&value)) return *bit ? 1 : 0;
  return std::get<float>(value);
}

bool isText(const Value& value) { return std::holds_alternative<std::string>(value); }

// The CPU's state of a channel whose values name it.
CpuState cpuStateIn(const Value& value) {
  const auto* whole = std::get_if<int64_t>(&value);
  return whole ? cpuStateOf(*whole) : CpuState::Unknown;
}

// A value line's limits as ranges: alert below the minimum or above the maximum.
std::optional<Range> rangeOf(const std::optional<double>& low, const std::optional<double>& high) {
  if (!low && !high) return std::nullopt;
  return Range{low.value_or(-kInfinity), high.value_or(kInfinity), false};
}

// The unit of the performance data, only one the guidelines know.
std::string_view perfUnit(const Unit& unit) {
  switch (unit.Kind) {
    case UnitKind::Milliseconds: return "ms";
    case UnitKind::Seconds: return "s";
    case UnitKind::Percent: return "%";
    case UnitKind::Bytes: return "B";
    case UnitKind::Count:
    case UnitKind::Temperature:
    case UnitKind::None: return {};
    case UnitKind::Custom: break;
  }
  for (const std::string_view known : {"s", "ms", "us", "%", "B", "KB", "MB", "TB", "c"})
    if (unit.Text == known) return known;
  return {};
}

// The unit a long-output line shows after the value: its text, else the
// words of its kind.
std::string unitWords(const Unit& unit) {
  if (!unit.Text.empty()) return " " + pluginText(unit.Text);
  if (unit.Kind == UnitKind::Milliseconds) return " mSec";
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
  std::string data = "'" + label + "'=" + valueText(channel.Value) + std::string(perfUnit(channel.Unit));
  const std::string fields[] = {warning ? rangeText(*warning) : "", critical ? rangeText(*critical) : ""};
  const std::size_t used = !fields[1].empty() ? 2 : !fields[0].empty() ? 1 : 0;
  for (std::size_t i = 0; i < used; ++i) data += ";" + fields[i];
  return data;
}

PluginWriter::Ranges PluginWriter::rangesOf(const Channel& channel) const {
  const auto threshold = std::find_if(thresholds_.begin(), thresholds_.end(),
                                      [&](const Threshold& t) { return utf8Text(t.Channel) == utf8Text(channel.Name); });
  if (threshold != thresholds_.end()) return {threshold->Warning, threshold->Critical};
  return {rangeOf(channel.Limits.MinWarning, channel.Limits.MaxWarning),
          rangeOf(channel.Limits.MinError, channel.Limits.MaxError)};
}

PluginWriter::Judged PluginWriter::judge(const Channel& channel, const Ranges& ranges) {
  const std::string name = pluginText(channel.Name);
  if (channel.Names.Kind == States::CpuState) {
    switch (cpuStateIn(channel.Value)) {
      case CpuState::Run: return {PluginState::Ok, {}};
      case CpuState::Stop: return {PluginState::Critical, "CPU in STOP"};
      case CpuState::Unknown: return {PluginState::Unknown, "CPU state unknown"};
    }
  }
  if (isText(channel.Value)) return {PluginState::Ok, {}};  // no range holds a text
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

std::string PluginWriter::failedRead(const FailedRead& failed) {
  unreached_ = unreached_ || failed.Unreached;
  const std::string text = pluginText(failed.Step + ": " + failed.Text);
  judged_.push_back({failed.ConfigurationFault ? PluginState::Unknown : PluginState::Critical, text});
  lines_.push_back(text);
  return {};
}

std::optional<std::string> PluginWriter::channel(const Channel& channel, int32_t) {
  const Ranges ranges = rangesOf(channel);
  const Judged judged = judge(channel, ranges);
  judged_.push_back(judged);
  names_.push_back(utf8Text(channel.Name));
  if (!isText(channel.Value)) perfData_.push_back(perfDataOf(channel, ranges.Warning, ranges.Critical));
  const bool cpuState = channel.Names.Kind == States::CpuState;
  std::string shown = isText(channel.Value) ? pluginText(std::get<std::string>(channel.Value)) : valueText(channel.Value);
  if (cpuState) {
    const CpuState state = cpuStateIn(channel.Value);
    shown = state == CpuState::Run ? "RUN" : state == CpuState::Stop ? "STOP" : "unknown";
    if (judged.State == PluginState::Ok) facts_.push_back(shown);
  }
  switch (channel.Role) {
    case Role::NegotiatedPdu: facts_.push_back("PDU " + shown); break;
    case Role::ConnectTime: facts_.push_back("connected in " + shown + " ms"); break;
    case Role::PlantValue: ++values_; break;
    case Role::Other: break;
  }
  lines_.push_back(pluginText(channel.Name) + ": " + shown + (cpuState ? "" : unitWords(channel.Unit)));
  return std::string();
}

std::string PluginWriter::error(std::string_view text) {
  judged_.push_back({PluginState::Unknown, pluginText(text)});
  lines_.push_back(pluginText(text));
  return {};
}

std::string PluginWriter::fatal(std::string_view text) {
  state_ = PluginState::Unknown;
  return unknown(text);
}

std::string PluginWriter::earlyError(std::string_view text, std::string_view reason) {
  state_ = PluginState::Unknown;
  return unknown(text, reason);
}

std::string PluginWriter::help(std::string_view text) {
  state_ = PluginState::Ok;
  return std::string(text);
}

LastWords PluginWriter::lastWords(std::string_view text) const {
  // Nothing is written before the end: the words are the whole output.
  const std::string output = unknown(text);
  const int unknownCode = static_cast<int>(PluginState::Unknown);
  return {output, output, unknownCode, unknownCode};
}

std::string PluginWriter::channelIdentity(std::string_view name) const { return labelIdentity(name); }

std::unique_ptr<DialectWriter> makePluginWriter() { return std::make_unique<PluginWriter>(); }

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

std::string PluginWriter::output(PluginState state, std::string_view summary, std::vector<std::string> lines) const {
  std::string title = pluginText(title_);
  if (unreached_ && !target_.empty()) title += (title.empty() ? "" : " ") + ("(" + pluginText(target_) + ")");
  std::string first = "S7 " + std::string(stateName(state)) + " - " + (title.empty() ? "" : title + ": ");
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

std::string PluginWriter::closing() {
  PluginState& state = state_;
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

std::string PluginWriter::unknown(std::string_view text, std::string_view more) const {
  std::vector<std::string> lines;
  if (!more.empty()) lines.push_back(pluginText(more));
  lines.insert(lines.end(), lines_.begin(), lines_.end());
  return output(PluginState::Unknown, cutText(pluginText(text), kLongestCauses), std::move(lines));
}

}  // namespace velkast
