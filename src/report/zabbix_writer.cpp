#include "report/zabbix_writer.h"

#include <cstdio>
#include <utility>

#include "report/format.h"
#include "report/held_writer.h"

namespace velkast {

namespace {

// The unit a Zabbix item shows: the unit's text, else the short words of its kind.
std::string unitText(const Unit& unit) {
  if (!unit.Text.empty()) return unit.Text;
  switch (unit.Kind) {
    case UnitKind::Milliseconds: return "ms";
    case UnitKind::Seconds: return "s";
    case UnitKind::Bytes: return "B";
    case UnitKind::Percent: return "%";
    case UnitKind::None:
    case UnitKind::Count:
    case UnitKind::Temperature:
    case UnitKind::Custom: break;
  }
  return {};
}

std::string limitsOf(const Limits& limits) {
  const std::pair<std::string_view, const std::optional<double>*> fields[] = {{"minError", &limits.MinError},
                                                                               {"minWarning", &limits.MinWarning},
                                                                               {"maxWarning", &limits.MaxWarning},
                                                                               {"maxError", &limits.MaxError}};
  std::string text;
  for (const auto& [name, limit] : fields) {
    if (!*limit) continue;
    text += (text.empty() ? "{\"" : ",\"") + std::string(name) + "\":" + numberText(**limit);
  }
  return text.empty() ? text : text + "}";
}

std::string channelObject(const Channel& channel) {
  const auto* text = std::get_if<std::string>(&channel.Value);
  std::string object = "{\"name\":" + jsonString(channel.Name) +
                       ",\"value\":" + (text ? jsonString(*text) : valueText(channel.Value)) +
                       ",\"unit\":" + jsonString(unitText(channel.Unit));
  if (channel.Limits.any()) object += ",\"limits\":" + limitsOf(channel.Limits);
  return object + "}";
}

class ZabbixWriter final : public HeldWriter {
 public:
  bool speaksOnStandardError() const override { return false; }

 private:
  RenderedChannel rendered(const Channel& channel) const override { return {0, channelObject(channel)}; }

  std::string document(const HeldRun& run, const HeldEnd& end) const override {
    const std::vector<std::string_view> errors = errorsOf(run, end);
    std::string text = "{\"plc\":" + jsonString(run.Plc) + ",\"address\":" + jsonString(run.Address) +
                       ",\"ok\":" + (errors.empty() ? "true" : "false") + ",\"channels\":[";
    for (std::size_t i = 0; i < run.Channels.size(); ++i) {
      if (i) text += ',';
      text += run.Channels[i].Text;
    }
    text += "],\"errors\":[";
    for (std::size_t i = 0; i < errors.size(); ++i) {
      if (i) text += ',';
      text += jsonString(errors[i]);
    }
    text += "]";
    if (!end.Reason.empty()) text += ",\"reason\":" + jsonString(end.Reason);
    return text + "}\n";
  }
};

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : utf8Text(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::unique_ptr<DialectWriter> makeZabbixWriter() { return std::make_unique<ZabbixWriter>(); }

}  // namespace velkast
