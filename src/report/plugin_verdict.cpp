#include "report/plugin_verdict.h"

#include <algorithm>
#include <limits>

#include "report/format.h"
#include "report/plugin_writer.h"

namespace velkast {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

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
  if (const auto* wide = std::get_if<uint64_t>(&value)) return static_cast<double>(*wide);
  if (const auto* real = std::get_if<double>(&value)) return *real;
  return std::get<float>(value);
}

bool isText(const Value& value) { return std::holds_alternative<std::string>(value); }

// The CPU's state of a channel whose values name it.
CpuState cpuStateIn(const Value& value) {
  const auto* whole = std::get_if<int64_t>(&value);
  return whole ? cpuStateOf(*whole) : CpuState::Unknown;
}

// The name of a value of a channel whose values name a LED's or the mode
// switch's state; empty for a number that names none.
std::string_view stateWord(States names, const Value& value) {
  const auto* whole = std::get_if<int64_t>(&value);
  if (!whole) return {};
  switch (names) {
    case States::FaultLed:
    case States::NoticeLed: {
      constexpr std::string_view kLed[] = {"off", "on", "blinking"};
      return *whole >= 0 && *whole <= 2 ? kLed[*whole] : std::string_view{};
    }
    case States::ModeSwitch: {
      constexpr std::string_view kSwitch[] = {"RUN", "RUN-P", "STOP", "MRES"};
      return *whole >= 1 && *whole <= 4 ? kSwitch[*whole - 1] : std::string_view{};
    }
    case States::None:
    case States::OnOff:
    case States::CpuState:
    case States::Named: return {};
  }
  return {};
}

// The state a LED or the mode switch names: a lit fault LED is CRITICAL, a
// blinking one or a lit or blinking notice LED WARNING, the switch at STOP or
// MRES WARNING; every other value OK.
PluginState namedState(States names, const Value& value) {
  const auto* whole = std::get_if<int64_t>(&value);
  if (!whole) return PluginState::Ok;
  switch (names) {
    case States::FaultLed: return *whole == 1 ? PluginState::Critical : *whole == 2 ? PluginState::Warning : PluginState::Ok;
    case States::NoticeLed: return *whole == 1 || *whole == 2 ? PluginState::Warning : PluginState::Ok;
    case States::ModeSwitch: return *whole == 3 || *whole == 4 ? PluginState::Warning : PluginState::Ok;
    case States::None:
    case States::OnOff:
    case States::CpuState:
    case States::Named: return PluginState::Ok;
  }
  return PluginState::Ok;
}

// A value line's limits as ranges: alert below the minimum or above the maximum.
std::optional<Range> rangeOf(const std::optional<double>& low, const std::optional<double>& high) {
  if (!low && !high) return std::nullopt;
  return Range{low.value_or(-kInfinity), high.value_or(kInfinity), false};
}

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : std::string(between)) + part;
  return text;
}

struct Judgement {
  PluginState State;
  std::string Cause;
};

Judgement judge(const Channel& channel, const PluginVerdict::Ranges& ranges) {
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
  // A state the value names, where it is worse than the warning range's.
  const PluginState named = namedState(channel.Names.Kind, channel.Value);
  if (named != PluginState::Ok && (named == PluginState::Critical || !ranges.Warning || !ranges.Warning->alerts(value)))
    return {named, name + " " + std::string(stateWord(channel.Names.Kind, channel.Value))};
  if (ranges.Warning && ranges.Warning->alerts(value)) return {PluginState::Warning, cause(*ranges.Warning, "warning")};
  return {PluginState::Ok, {}};
}

}  // namespace

std::string_view stateName(PluginState state) {
  switch (state) {
    case PluginState::Ok: return "OK";
    case PluginState::Warning: return "WARNING";
    case PluginState::Critical: return "CRITICAL";
    case PluginState::Unknown: return "UNKNOWN";
  }
  return "UNKNOWN";
}

std::string cutText(std::string text, std::size_t most) {
  if (text.size() <= most) return text;
  std::size_t end = most - 3;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

std::string shownValue(const Channel& channel) {
  if (isText(channel.Value)) return pluginText(std::get<std::string>(channel.Value));
  switch (channel.Names.Kind) {
    case States::CpuState: {
      const CpuState state = cpuStateIn(channel.Value);
      return state == CpuState::Run ? "RUN" : state == CpuState::Stop ? "STOP" : "unknown";
    }
    case States::OnOff: {
      const double value = numberOf(channel.Value);
      if (value == 0) return "Off";
      if (value == 1) return "On";
      break;
    }
    case States::FaultLed:
    case States::NoticeLed:
    case States::ModeSwitch:
      if (const std::string_view word = stateWord(channel.Names.Kind, channel.Value); !word.empty()) return std::string(word);
      break;
    case States::None:
    case States::Named: break;  // a lookup of the monitor's own: its names are not known here
  }
  return valueText(channel.Value);
}

PluginVerdict::Ranges PluginVerdict::rangesOf(const Channel& channel) const {
  const auto threshold = std::find_if(thresholds_.begin(), thresholds_.end(),
                                      [&](const Threshold& t) { return utf8Text(t.Channel) == utf8Text(channel.Name); });
  if (threshold != thresholds_.end()) return {threshold->Warning, threshold->Critical};
  return {rangeOf(channel.Limits.MinWarning, channel.Limits.MaxWarning),
          rangeOf(channel.Limits.MinError, channel.Limits.MaxError)};
}

PluginVerdict::Ranges PluginVerdict::channel(const Channel& channel) {
  const Ranges ranges = rangesOf(channel);
  const Judgement judged = judge(channel, ranges);
  judged_.push_back({judged.State, judged.Cause});
  names_.push_back(utf8Text(channel.Name));
  const std::string shown = shownValue(channel);
  if (channel.Names.Kind == States::CpuState && judged.State == PluginState::Ok) facts_.push_back(shown);
  switch (channel.Role) {
    case Role::NegotiatedPdu: facts_.push_back("PDU " + shown); break;
    case Role::ConnectTime: facts_.push_back("connected in " + shown + " ms"); break;
    case Role::PlantValue: ++values_; break;
    case Role::Other: break;
  }
  return ranges;
}

void PluginVerdict::failedRead(const FailedRead& failed) {
  unreached_ = unreached_ || failed.Unreached;
  judged_.push_back({failed.ConfigurationFault ? PluginState::Unknown : PluginState::Critical,
                     pluginText(failed.Step + ": " + failed.Text)});
}

void PluginVerdict::error(std::string_view text) { judged_.push_back({PluginState::Unknown, pluginText(text)}); }

PluginVerdict::Outcome PluginVerdict::outcome() const {
  Outcome outcome;
  // A range the command line gives a channel that the run did not read is a
  // mistake of the arguments (a misspelt name), not a check that passed.
  std::vector<Judged> judged = judged_;
  for (const Threshold& threshold : thresholds_) {
    if (std::find(names_.begin(), names_.end(), utf8Text(threshold.Channel)) != names_.end()) continue;
    const std::string cause = "no channel " + pluginText(threshold.Channel) + " to hold to its range";
    judged.push_back({PluginState::Unknown, cause});
    outcome.Notes.push_back(cause);
  }
  PluginState& state = outcome.State;
  state = PluginState::Ok;
  for (const Judged& one : judged)
    if (severity(one.State) > severity(state)) state = one.State;
  std::string& summary = outcome.Text;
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
  summary = statusText(summary);
  return outcome;
}

std::string PluginVerdict::unknownText(std::string_view text) const {
  return statusText(cutText(pluginText(text), kLongestCauses));
}

std::string PluginVerdict::statusText(std::string_view summary) const {
  std::string title = pluginText(title_);
  if (unreached_ && !target_.empty()) title += (title.empty() ? "" : " ") + ("(" + pluginText(target_) + ")");
  return (title.empty() ? "" : title + ": ") + std::string(summary);
}

}  // namespace velkast
