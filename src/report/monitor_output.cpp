#include "report/monitor_output.h"

#include "report/format.h"
#include "report/xml_text.h"
#include "trimmed.h"

namespace velkast {

namespace {

// Adds the pieces to a record as one line with its CR LF. The pieces are the
// dialect's own texts and texts already made safe for it.
template <typename... Pieces>
void addLine(std::string& record, const Pieces&... pieces) {
  ((record += pieces), ...);
  record += "\r\n";
}

// A text for one line of Orion or ConText, whatever it holds (appendOneLine).
std::string oneLine(std::string_view text) {
  std::string line;
  appendOneLine(line, text);
  return line;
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

std::string earlyErrorRecord(Dialect dialect, std::string_view text) {
  std::string record;
  if (dialect == Dialect::Prtg) {
    addLine(record, "<Prtg>");
    addLine(record);
    addLine(record, "<Error>1</Error>");
    addLine(record, "<Text>", xmlText(trimmed(text)), "</Text>");
    addLine(record);
    addLine(record, "</Prtg>");
  } else {
    addLine(record, oneLine(text));
  }
  return record;
}

std::string errorRecord(Dialect dialect, std::string_view text) {
  std::string record;
  if (dialect == Dialect::Prtg) {
    addLine(record, "<Error>1</Error>");
    addLine(record, "<Text>", xmlText(trimmed(text)), "</Text>");
    addLine(record);
  } else {
    addLine(record, "# Error: ", oneLine(trimmed(text)));
  }
  return record;
}

std::string fatalErrorRecord(Dialect dialect, std::string_view text) {
  std::string record = errorRecord(dialect, text);
  if (dialect == Dialect::Prtg) addLine(record, "</Prtg>");
  return record;
}

}  // namespace

std::string channelKey(std::string_view name) {
  std::string key(name);
  for (const char replaced : {' ', '/', '\\', '[', ']', '*', '(', ')', ':'}) {
    // Each replacement keeps at most the 99 characters after the replaced one:
    // the monitors' keys were always cut so, and for names of up to 100
    // characters the key is the plain replacement.
    for (std::size_t at = key.find(replaced); at != std::string::npos; at = key.find(replaced))
      key = key.substr(0, at) + '_' + key.substr(at + 1, 99);
  }
  return key;
}


std::string MonitorOutput::channelIdentity(std::string_view name) const {
  switch (dialect_) {
    case Dialect::Prtg: return xmlText(name);
    case Dialect::Orion:
    case Dialect::ConText: return channelKey(oneLine(name));
    case Dialect::Nagios: return labelIdentity(name);
  }
  return std::string(name);
}

void MonitorOutput::emit(const std::string& record, platform::DocumentPhase after) {
  phase_ = after;
  if (failed_) return;
  if (!platform::writeDocument(output_, record, after, exitCode())) failed_ = true;
}

void MonitorOutput::setLastWords(platform::Ending ending, std::string_view text) const {
  const std::string trace = "SPS " + std::string(text);
  if (dialect_ == Dialect::Nagios) {
    // Nothing is written before the end: the words are the whole output.
    const std::string output = plugin_.unknown(text);
    const int unknown = static_cast<int>(PluginState::Unknown);
    platform::setLastWords(ending, output_, {output, output, trace, unknown, unknown});
    return;
  }
  platform::setLastWords(ending, output_,
                         {earlyErrorRecord(dialect_, text), fatalErrorRecord(dialect_, text), trace, 0, 1});
}

void MonitorOutput::writeEarlyError(std::string_view text, std::string_view reason) {
  if (dialect_ == Dialect::Nagios) {
    state_ = PluginState::Unknown;
    emit(plugin_.unknown(text, reason), platform::DocumentPhase::Complete);
    return;
  }
  emit(earlyErrorRecord(dialect_, text), platform::DocumentPhase::Complete);
}

void MonitorOutput::writeHelp(std::string_view text) {
  state_ = PluginState::Ok;
  emit(std::string(text), platform::DocumentPhase::Complete);
}

void MonitorOutput::writeHeader() {
  if (dialect_ == Dialect::Nagios) {
    phase_ = platform::DocumentPhase::Open;  // opened, but nothing is written before the end
    return;
  }
  std::string record;
  if (dialect_ == Dialect::Prtg) {
    addLine(record);
    addLine(record, "<Prtg>");
  }
  emit(record, platform::DocumentPhase::Open);
}

void MonitorOutput::writeReading(const Reading& reading) {
  if (const auto* channel = std::get_if<Channel>(&reading))
    writeChannel(*channel);
  else if (dialect_ == Dialect::Nagios)
    plugin_.add(reading);  // judged by whose fault it is
  else if (const auto* failed = std::get_if<FailedRead>(&reading))
    writeError(failed->Step + ": " + failed->Text);
}

void MonitorOutput::writeChannel(const Channel& channel) {
  ++channelCount_;
  if (dialect_ == Dialect::Nagios) {
    plugin_.add(channel);
    return;
  }
  const std::string value = valueText(channel.Value);
  const std::string_view unit = channel.Unit;
  std::string record;
  switch (dialect_) {
    case Dialect::Prtg:
      addLine(record);
      addLine(record, "<Result><Channel>", xmlText(channel.Name), "</Channel>");
      if (!channel.Prtg.Unit.empty()) {
        addLine(record, "<Unit>", xmlText(channel.Prtg.Unit), "</Unit>");
      } else if (!unit.empty()) {
        addLine(record, "<Unit>Custom</Unit>");
        addLine(record, "<CustomUnit>", xmlText(unit), "</CustomUnit>");
      }
      if (!channel.Prtg.ValueLookup.empty())
        addLine(record, "<ValueLookup>", xmlText(channel.Prtg.ValueLookup), "</ValueLookup>");
      if (std::holds_alternative<float>(channel.Value)) addLine(record, "<Float>1</Float>");
      addLimits(record, channel.Limits);
      addLine(record, "<Value>", value, "</Value></Result>");
      break;
    case Dialect::Orion: {
      if (channelCount_ > 10) return;
      const std::string name = oneLine(channel.Name);
      const std::string key = channelKey(name);
      addLine(record, "Message.", key, ": ", name, " (", unit.empty() ? "#" : oneLine(unit), ")");
      addLine(record, "Statistic.", key, ": ", value);
      addLine(record);
      break;
    }
    case Dialect::Nagios: return;  // gathered above
    case Dialect::ConText: {
      const std::string name = oneLine(channel.Name);
      addLine(record, "ConText.", channelKey(name), " ", value, ", <", name, " (", unit.empty() ? "#" : oneLine(unit),
              ")>");
      break;
    }
  }
  emit(record, phase_);
}

void MonitorOutput::writeSummary(std::string_view text) {
  if (dialect_ == Dialect::Nagios) return;  // the status line sums up the run instead
  std::string record;
  if (dialect_ == Dialect::Prtg) {
    addLine(record);
    addLine(record, "<Text>", xmlText(trimmed(text)), "</Text>");
  } else {
    addLine(record, "# ", oneLine(trimmed(text)));
  }
  emit(record, phase_);
}

void MonitorOutput::writeError(std::string_view text) {
  if (dialect_ == Dialect::Nagios) {
    plugin_.addError(text);
    return;
  }
  emit(errorRecord(dialect_, text), phase_);
}

void MonitorOutput::writeFatalError(std::string_view text) {
  if (dialect_ == Dialect::Nagios) {
    state_ = PluginState::Unknown;
    emit(plugin_.unknown(text), platform::DocumentPhase::Complete);
    return;
  }
  emit(fatalErrorRecord(dialect_, text), platform::DocumentPhase::Complete);
}

void MonitorOutput::writeFooter() {
  if (dialect_ == Dialect::Nagios) {
    const std::string output = plugin_.whole(state_);
    emit(output, platform::DocumentPhase::Complete);
    return;
  }
  std::string record;
  if (dialect_ == Dialect::Prtg) {
    addLine(record);
    addLine(record, "</Prtg>");
  }
  addLine(record);
  emit(record, platform::DocumentPhase::Complete);
}

}  // namespace velkast
