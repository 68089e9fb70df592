#include "report/prtg_writer.h"

#include "report/format.h"
#include "report/record_lines.h"
#include "report/xml_text.h"
#include "trimmed.h"

namespace velkast {

namespace {

// PRTG's own units, as PRTG spells them: a unit text that names one is that unit.
constexpr std::string_view kPrtgUnits[] = {"BytesBandwidth", "BytesMemory", "BytesDisk", "Temperature", "Percent",
                                           "TimeResponse",   "TimeSeconds", "TimeHours", "Count",       "CPU",
                                           "BytesFile",      "SpeedDisk",   "SpeedNet"};

// PRTG's own unit for a channel's unit: the one its text names, else for a
// unit without words the one of its kind; empty for a custom unit or none.
std::string_view prtgUnit(const Unit& unit) {
  if (!unit.Text.empty()) {
    for (const std::string_view prtg : kPrtgUnits)
      if (unit.Text == prtg) return prtg;
    return {};
  }
  switch (unit.Kind) {
    case UnitKind::Milliseconds: return "TimeResponse";
    case UnitKind::Seconds: return "TimeSeconds";
    case UnitKind::Bytes: return "BytesMemory";
    case UnitKind::Percent: return "Percent";
    case UnitKind::Count: return "Count";
    case UnitKind::Temperature: return "Temperature";
    case UnitKind::None:
    case UnitKind::Custom: return {};
  }
  return {};
}

// The PRTG value lookup that names a channel's values, or empty.
std::string_view valueLookup(const ValueNames& names) {
  switch (names.Kind) {
    case States::None: return {};
    case States::OnOff: return "velkast.onoff";
    case States::CpuState: return "velkast.plcstatus";
    case States::Named: return names.Id;
    case States::FaultLed: return "velkast.ledfault";
    case States::NoticeLed: return "velkast.lednotice";
    case States::ModeSwitch: return "velkast.modeswitch";
  }
  return {};
}

// PRTG's limits of a channel, those that are given.
void addLimits(std::string& record, const Limits& limits) {
  if (!limits.any()) return;
  addLine(record, "<LimitMode>1</LimitMode>");
  const std::pair<const char*, const std::optional<double>&> elements[] = {
      {"LimitMinError", limits.MinError}, {"LimitMinWarning", limits.MinWarning},
      {"LimitMaxWarning", limits.MaxWarning}, {"LimitMaxError", limits.MaxError}};
  for (const auto& [element, limit] : elements)
    if (limit) addLine(record, "<", element, ">", numberText(*limit), "</", element, ">");
}

std::string errorRecord(std::string_view text) {
  std::string record;
  addLine(record, "<Error>1</Error>");
  addLine(record, "<Text>", xmlText(trimmed(text)), "</Text>");
  addLine(record);
  return record;
}

std::string fatalRecord(std::string_view text) {
  std::string record = errorRecord(text);
  addLine(record, "</Prtg>");
  return record;
}

std::string earlyRecord(std::string_view text) {
  std::string record;
  addLine(record, "<Prtg>");
  addLine(record);
  record += errorRecord(text);
  addLine(record, "</Prtg>");
  return record;
}

class PrtgWriter final : public DialectWriter {
 public:
  std::string opening() override {
    std::string record;
    addLine(record);
    addLine(record, "<Prtg>");
    return record;
  }

  std::optional<std::string> channel(const Channel& channel, int32_t) override {
    // PRTG has no text channel: where a text goes is the group's to say.
    if (std::holds_alternative<std::string>(channel.Value)) return std::nullopt;
    std::string record;
    addLine(record);
    addLine(record, "<Result><Channel>", xmlText(channel.Name), "</Channel>");
    if (const std::string_view unit = prtgUnit(channel.Unit); !unit.empty()) {
      addLine(record, "<Unit>", unit, "</Unit>");
    } else if (!channel.Unit.Text.empty()) {
      addLine(record, "<Unit>Custom</Unit>");
      addLine(record, "<CustomUnit>", xmlText(channel.Unit.Text), "</CustomUnit>");
    }
    if (const std::string_view lookup = valueLookup(channel.Names); !lookup.empty())
      addLine(record, "<ValueLookup>", xmlText(lookup), "</ValueLookup>");
    if (std::holds_alternative<float>(channel.Value) || std::holds_alternative<double>(channel.Value))
      addLine(record, "<Float>1</Float>");
    addLimits(record, channel.Limits);
    addLine(record, "<Value>", valueText(channel.Value), "</Value></Result>");
    return record;
  }

  std::string failedRead(const FailedRead& failed) override { return errorRecord(failed.Step + ": " + failed.Text); }

  std::string summary(std::string_view text) override {
    std::string record;
    addLine(record);
    addLine(record, "<Text>", xmlText(trimmed(text)), "</Text>");
    return record;
  }

  std::string error(std::string_view text) override { return errorRecord(text); }
  std::string fatal(std::string_view text) override { return fatalRecord(text); }

  std::string closing() override {
    std::string record;
    addLine(record);
    addLine(record, "</Prtg>");
    addLine(record);
    return record;
  }

  std::string earlyError(std::string_view text, std::string_view) override { return earlyRecord(text); }
  std::string help(std::string_view text) override { return std::string(text); }

  LastWords lastWords(std::string_view text) const override {
    return {earlyRecord(text), fatalRecord(text), 0, 1};
  }

  int exitCode(bool failed) const override { return failed ? 1 : 0; }
  bool waitsAfterDocument() const override { return true; }
  // PRTG takes no more channels from one sensor.
  int32_t mostChannels() const override { return 50; }
  std::string channelIdentity(std::string_view name) const override { return xmlText(name); }
};

}  // namespace

std::unique_ptr<DialectWriter> makePrtgWriter() { return std::make_unique<PrtgWriter>(); }

}  // namespace velkast
