#include "run/plugin_arguments.h"

#include <algorithm>
#include <limits>

#include "run/decimal.h"
#include "run/groups.h"
#include "trimmed.h"
#include "version.h"

namespace velkast {

namespace {

Failure usageFailure(std::string text) { return Failure{std::move(text), pluginUsage()}; }

// The value of an option given as "--name=VALUE" or as "--name VALUE" (or -n VALUE).
struct OptionValue {
  bool Matched = false;
  std::optional<std::string> Value;
};

OptionValue optionValue(const std::vector<std::string>& arguments, std::size_t& i, std::string_view shortName,
                        std::string_view longName) {
  const std::string& word = arguments[i];
  if (!longName.empty() && word.starts_with(std::string(longName) + "="))
    return {true, word.substr(longName.size() + 1)};
  if (word != longName && (shortName.empty() || word != shortName)) return {};
  if (i + 1 >= arguments.size()) return {true, std::nullopt};
  return {true, arguments[++i]};
}

}  // namespace

std::string pluginUsage() {
  const auto optional = [](std::string_view word) { return "[" + std::string(word) + "]"; };
  return "Usage: velkast [--home DIR] [--trace FILE] [--textfile DIR] [-w 'CHANNEL=RANGE']... [-c 'CHANNEL=RANGE']... "
         "[-H ADDRESS] [-t SECONDS] [--channel NAME]... PROFILE " +
         groupSwitches(" ", +optional) + " " + optional(kTraceSwitch);
}

std::string pluginHelp() {
  return std::string(kProgramName) + " " + std::string(kVersion) +
         " - checks a Siemens S7 PLC or LOGO! module for Nagios, Icinga, Checkmk and NSClient++\n" + pluginUsage() +
         "\n\n"
         "  PROFILE       the PLC's profile in the installation folder (its own folder, or DIR), or its absolute path\n" +
         groupHelp() +
         "  Profiler.Prf  write the trace Profiler.Trc in the installation folder\n"
         "  --home DIR    the installation folder, when it is not the program's own\n"
         "  --trace FILE  write the trace to FILE (for a monitor that may not write the installation folder)\n"
         "  --textfile DIR  Prometheus: write the output to DIR/velkast_PROFILE.prom (PROFILE without\n"
         "                its extension) for the textfile collector, in place of standard output\n"
         "  -w, --warning 'CHANNEL=RANGE'   -c, --critical 'CHANNEL=RANGE'\n"
         "                a channel's warning or critical range, e.g. --critical 'Connect Time=500';\n"
         "                ranges as the Monitoring Plugins write them: 10, 10:, ~:10, 10:20, @10:20\n"
         "  -H, --hostname ADDRESS  the PLC's address, in place of the profile's IP-Addr\n"
         "  -t, --timeout SECONDS   the run's deadline, 1 to 300 seconds (30 unless given)\n"
         "  --channel NAME          only this channel is read and reported, and judged; as often as needed\n"
         "\n"
         "Exit codes: 0 OK, 1 WARNING (a value beyond a warning limit), 2 CRITICAL (the PLC unreachable,\n"
         "a read refused, the CPU in STOP, a value beyond an error limit), 3 UNKNOWN (the arguments,\n"
         "the profile, the installation, the library, the run's time).\n";
}

std::string pluginVersion() { return std::string(kProgramName) + " " + std::string(kVersion) + "\n"; }

std::optional<Range> parseRange(std::string_view text) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  Range range;
  if (text.starts_with('@')) {
    range.Inside = true;
    text.remove_prefix(1);
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    const auto end = parseDecimal(text);
    if (!end) return std::nullopt;
    range.End = *end;
  } else {
    const std::string_view start = text.substr(0, colon), end = text.substr(colon + 1);
    if (start == "~") {
      range.Start = -kInfinity;
    } else {
      const auto value = parseDecimal(start);  // "start:" takes a start
      if (!value) return std::nullopt;
      range.Start = *value;
    }
    if (end.empty()) {
      range.End = kInfinity;
    } else {
      const auto value = parseDecimal(end);
      if (!value) return std::nullopt;
      range.End = *value;
    }
  }
  if (range.Start > range.End) return std::nullopt;
  return range;
}

Result<PluginArguments> parsePluginArguments(const std::vector<std::string>& arguments) {
  PluginArguments parsed;
  if (arguments.empty()) return usageFailure("no profile given");
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    parsed.Help = true;
    return parsed;
  }
  if (arguments.size() == 1 && (arguments[0] == "--version" || arguments[0] == "-V")) {
    parsed.Version = true;
    return parsed;
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (const OptionValue home = optionValue(arguments, i, "", "--home"); home.Matched) {
      if (!home.Value || home.Value->empty()) return usageFailure("--home needs a folder");
      parsed.Home = *home.Value;
      continue;
    }
    if (const OptionValue trace = optionValue(arguments, i, "", "--trace"); trace.Matched) {
      if (!trace.Value || trace.Value->empty()) return usageFailure("--trace needs a file");
      parsed.Trace = *trace.Value;
      continue;
    }
    if (const OptionValue folder = optionValue(arguments, i, "", "--textfile"); folder.Matched) {
      if (!folder.Value || folder.Value->empty()) return usageFailure("--textfile needs a folder");
      parsed.Textfile = *folder.Value;
      continue;
    }
    const OptionValue warning = optionValue(arguments, i, "-w", "--warning");
    const OptionValue critical = warning.Matched ? OptionValue{} : optionValue(arguments, i, "-c", "--critical");
    if (warning.Matched || critical.Matched) {
      const std::string name = warning.Matched ? "--warning" : "--critical";
      const std::optional<std::string>& value = warning.Matched ? warning.Value : critical.Value;
      const std::size_t equals = value ? value->rfind('=') : std::string::npos;
      if (equals == std::string::npos) return usageFailure(name + " needs CHANNEL=RANGE");
      const std::string channel(trimmed(std::string_view(*value).substr(0, equals)));
      const std::string rangeText(trimmed(std::string_view(*value).substr(equals + 1)));
      const auto range = parseRange(rangeText);
      if (channel.empty() || !range) return usageFailure(name + " " + *value + " holds no channel and range");
      auto threshold = std::find_if(parsed.Thresholds.begin(), parsed.Thresholds.end(),
                                    [&](const Threshold& t) { return t.Channel == channel; });
      if (threshold == parsed.Thresholds.end()) {
        parsed.Thresholds.push_back(Threshold{channel, {}, {}});
        threshold = parsed.Thresholds.end() - 1;
      }
      (warning.Matched ? threshold->Warning : threshold->Critical) = *range;
      continue;
    }
    if (const OptionValue address = optionValue(arguments, i, "-H", "--hostname"); address.Matched) {
      if (!address.Value || address.Value->empty()) return usageFailure("-H needs the PLC's address");
      const bool plain = address.Value->size() <= kLongestAddress &&
                         std::all_of(address.Value->begin(), address.Value->end(),
                                     [](char c) { return c > ' ' && c < 0x7F; });
      if (!plain) return usageFailure("-H " + *address.Value + " is no address");
      parsed.Address = *address.Value;
      continue;
    }
    if (const OptionValue deadline = optionValue(arguments, i, "-t", "--timeout"); deadline.Matched) {
      const std::string text = deadline.Value.value_or("");
      const bool digits = !text.empty() && text.size() <= 3 &&
                          std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
      const int seconds = digits ? std::stoi(text) : 0;
      if (seconds < kFewestDeadlineSeconds || seconds > kMostDeadlineSeconds)
        return usageFailure("-t needs " + std::to_string(kFewestDeadlineSeconds) + " to " +
                            std::to_string(kMostDeadlineSeconds) + " seconds");
      parsed.DeadlineSeconds = seconds;
      continue;
    }
    if (const OptionValue channel = optionValue(arguments, i, "", "--channel"); channel.Matched) {
      const std::string name(trimmed(channel.Value.value_or("")));
      if (name.empty()) return usageFailure("--channel needs a channel's name");
      if (std::find(parsed.Channels.begin(), parsed.Channels.end(), name) == parsed.Channels.end())
        parsed.Channels.push_back(name);
      continue;
    }
    if (word.size() > 1 && word.front() == '-') return usageFailure("unknown option " + word);
    parsed.Positional.push_back(word);
  }
  return parsed;
}

}  // namespace velkast
