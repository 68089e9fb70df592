// A Checkmk local check's line, read by the grammar of Checkmk's own
// documentation of local checks, independently of how the product writes it:
//   STATE SP SERVICE SP METRICS SP DETAIL
// STATE one of 0 (OK), 1 (WARN), 2 (CRIT), 3 (UNKNOWN) or P; SERVICE in double
// quotes (no quote inside), or one word without blanks; METRICS "-" or
// metrics joined by "|", each NAME=VALUE[;WARN[;CRIT[;MIN[;MAX]]]], the name
// of letters, digits and "_", the value a decimal number, the levels numbers
// (empty where not given); exactly one blank between the parts, then the
// detail, which may hold blanks.
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace velkast::testing {

struct LocalMetric {
  std::string Name, Value, Warning, Critical, Min, Max;
};

struct LocalCheck {
  std::string State, Service, Detail;
  std::vector<LocalMetric> Metrics;
};

// The check of one line (without its line end), or nothing, with `error` saying what broke the grammar.
inline std::optional<LocalCheck> parseLocalCheck(std::string_view line, std::string& error) {
  static const std::regex head("([0123P]) (\"([^\"]*)\"|([^\" ]+)) (\\S+) (.*)");
  static const std::regex number("-?[0-9]+(\\.[0-9]+)?");
  static const std::regex level("(-?[0-9]+(\\.[0-9]+)?)?");
  static const std::regex name("[A-Za-z0-9_]+");
  const std::string text(line);
  std::smatch parts;
  if (!std::regex_match(text, parts, head)) {
    error = "no STATE SERVICE METRICS DETAIL in: " + text;
    return std::nullopt;
  }
  LocalCheck check;
  check.State = parts[1];
  check.Service = parts[3].matched ? parts[3].str() : parts[4].str();
  check.Detail = parts[6];
  const std::string metrics = parts[5];
  if (metrics == "-") return check;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = metrics.find('|', start);
    const std::string one = metrics.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    const std::size_t equals = one.find('=');
    LocalMetric metric;
    metric.Name = one.substr(0, equals);
    std::vector<std::string> fields;
    if (equals != std::string::npos) {
      std::string rest = one.substr(equals + 1);
      for (std::size_t at = 0;;) {
        const std::size_t semicolon = rest.find(';', at);
        fields.push_back(rest.substr(at, semicolon == std::string::npos ? std::string::npos : semicolon - at));
        if (semicolon == std::string::npos) break;
        at = semicolon + 1;
      }
    }
    if (equals == std::string::npos || !std::regex_match(metric.Name, name) || fields.size() > 5 ||
        !std::regex_match(fields[0], number)) {
      error = "no NAME=VALUE[;WARN;CRIT;MIN;MAX] in metric '" + one + "' of: " + text;
      return std::nullopt;
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
      if (!std::regex_match(fields[i], level)) {
        error = "a level that is no number in metric '" + one + "' of: " + text;
        return std::nullopt;
      }
    }
    fields.resize(5);
    metric.Value = fields[0], metric.Warning = fields[1], metric.Critical = fields[2];
    metric.Min = fields[3], metric.Max = fields[4];
    check.Metrics.push_back(metric);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return check;
}

}  // namespace velkast::testing
