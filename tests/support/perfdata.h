// The performance data of a plugin's output, read by the Monitoring Plugins'
// grammar, independently of how the product writes it:
//   'label'=value[UOM];[warn];[crit];[min];[max]   (space between entries)
// A label is quoted when it holds a blank, a quote in it doubled; it holds no
// "=". The value is a decimal number without an exponent (or U); the UOM is
// one of s, ms, us, %, B, KB, MB, TB, c, or none; warn and crit are ranges
// ([@][start:][end], start ~ for minus infinity); trailing empty fields may be dropped.
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace velkast::testing {

struct PerfDatum {
  std::string Label, Value, Unit, Warning, Critical, Min, Max;
};

// The entries of `text`, or nothing, with `error` saying where it broke the grammar.
inline std::optional<std::vector<PerfDatum>> parsePerfData(std::string_view text, std::string& error) {
  static const std::regex number("-?[0-9]+(\\.[0-9]+)?");
  static const std::regex range("@?((~|-?[0-9]+(\\.[0-9]+)?):)?(-?[0-9]+(\\.[0-9]+)?)?");
  static const std::regex unit("(s|ms|us|%|B|KB|MB|TB|c)?");
  std::vector<PerfDatum> data;
  std::size_t at = 0;
  const auto fail = [&](const std::string& what) {
    error = what + " at " + std::to_string(at) + " in: " + std::string(text);
    return std::nullopt;
  };
  while (true) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at == text.size()) break;
    PerfDatum datum;
    if (text[at] == '\'') {
      for (++at;; ++at) {
        if (at == text.size()) return fail("an unclosed label");
        if (text[at] == '\'') {
          if (at + 1 < text.size() && text[at + 1] == '\'') {
            datum.Label += '\'';
            ++at;
            continue;
          }
          ++at;
          break;
        }
        datum.Label += text[at];
      }
    } else {
      while (at < text.size() && text[at] != '=' && text[at] != ' ' && text[at] != '\'') datum.Label += text[at++];
    }
    if (datum.Label.empty() || datum.Label.find('=') != std::string::npos) return fail("no label");
    if (at == text.size() || text[at] != '=') return fail("no = after the label");
    ++at;
    std::size_t end = text.find_first_of("; ", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string valueAndUnit(text.substr(at, end - at));
    std::smatch found;
    const std::regex valueThenUnit("(-?[0-9]+(\\.[0-9]+)?|U)(.*)");
    if (!std::regex_match(valueAndUnit, found, valueThenUnit)) return fail("no value");
    datum.Value = found[1];
    datum.Unit = found[3];
    if (!std::regex_match(datum.Unit, unit)) return fail("the unit " + datum.Unit);
    at = end;
    std::string* fields[] = {&datum.Warning, &datum.Critical, &datum.Min, &datum.Max};
    for (std::size_t field = 0; field < 4 && at < text.size() && text[at] == ';'; ++field) {
      ++at;
      end = text.find_first_of("; ", at);
      if (end == std::string_view::npos) end = text.size();
      *fields[field] = std::string(text.substr(at, end - at));
      const bool fits = field < 2 ? std::regex_match(*fields[field], range)
                                  : fields[field]->empty() || std::regex_match(*fields[field], number);
      if (!fits) return fail("the field " + *fields[field]);
      at = end;
    }
    if (at < text.size() && text[at] != ' ') return fail("no blank after an entry");
    data.push_back(datum);
  }
  return data;
}

}  // namespace velkast::testing
