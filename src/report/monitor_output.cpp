#include "report/monitor_output.h"

#include "report/format.h"
#include "report/xml_text.h"

namespace velkast {

namespace {

// Adds the pieces to a record as one line with its CR LF.
template <typename... Pieces>
void addLine(std::string& record, const Pieces&... pieces) {
  ((record += pieces), ...);
  record += "\r\n";
}

// Writes one record of the document at once, and the phase it leaves the
// document in. After a line that could not be written, nothing more is.
void emit(RunState& state, const std::string& record, platform::DocumentPhase after) {
  state.Document = after;
  if (state.OutputFailed) return;
  if (!platform::writeDocument(state.Output, record, after)) state.OutputFailed = true;
}

bool isPrtg(const RunState& state) { return state.Dialect == Dialect::Prtg; }

}  // namespace

std::string channelKey(std::string_view name) {
  std::string key(name);
  for (const char replaced : {' ', '/', '\\', '[', ']', '*', '(', ')', ':'}) {
    // Each replacement keeps at most the 99 characters after the replaced one.
    for (std::size_t at = key.find(replaced); at != std::string::npos; at = key.find(replaced))
      key = key.substr(0, at) + '_' + key.substr(at + 1, 99);
  }
  return key;
}

namespace {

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
    addLine(record, text);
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
    addLine(record, "# Error: ", trimmed(text));
  }
  return record;
}

std::string fatalErrorRecord(Dialect dialect, std::string_view text) {
  std::string record = errorRecord(dialect, text);
  if (dialect == Dialect::Prtg) addLine(record, "</Prtg>");
  return record;
}

}  // namespace

void setLastWords(RunState& state, platform::Ending ending, std::string_view text) {
  platform::setLastWords(ending, state.Output, earlyErrorRecord(state.Dialect, text),
                         fatalErrorRecord(state.Dialect, text), "SPS " + std::string(text));
}

void writeEarlyError(RunState& state, std::string_view text) {
  emit(state, earlyErrorRecord(state.Dialect, text), platform::DocumentPhase::Complete);
}

void writeHeader(RunState& state) {
  std::string record;
  if (isPrtg(state)) {
    addLine(record);
    addLine(record, "<Prtg>");
  }
  emit(state, record, platform::DocumentPhase::Open);
}

void writeChannel(RunState& state, std::string_view name, std::string_view value, std::string_view unit,
                  const PrtgForm& prtg) {
  ++state.ChannelCount;
  std::string record;
  switch (state.Dialect) {
    case Dialect::Prtg:
      addLine(record);
      addLine(record, "<Result><Channel>", xmlText(name), "</Channel>");
      if (!prtg.Unit.empty()) {
        addLine(record, "<Unit>", xmlText(prtg.Unit), "</Unit>");
      } else if (!unit.empty()) {
        addLine(record, "<Unit>Custom</Unit>");
        addLine(record, "<CustomUnit>", xmlText(unit), "</CustomUnit>");
      }
      if (!prtg.ValueLookup.empty()) addLine(record, "<ValueLookup>", xmlText(prtg.ValueLookup), "</ValueLookup>");
      addLine(record, "<Value>", xmlText(value), "</Value></Result>");
      break;
    case Dialect::Orion: {
      if (state.ChannelCount > 10) return;
      const std::string key = channelKey(name);
      addLine(record, "Message.", key, ": ", name, " (", unit.empty() ? "#" : unit, ")");
      addLine(record, "Statistic.", key, ": ", value);
      addLine(record);
      break;
    }
    case Dialect::ConText:
      addLine(record, "ConText.", channelKey(name), " ", value, ", <", name, " (", unit.empty() ? "#" : unit, ")>");
      break;
  }
  emit(state, record, state.Document);
}

void writeSummary(RunState& state, std::string_view text) {
  std::string record;
  if (isPrtg(state)) {
    addLine(record);
    addLine(record, "<Text>", xmlText(trimmed(text)), "</Text>");
  } else {
    addLine(record, "# ", trimmed(text));
  }
  emit(state, record, state.Document);
}

void writeError(RunState& state, std::string_view text) {
  state.ErrorFlag = true;
  emit(state, errorRecord(state.Dialect, text), state.Document);
}

void writeFatalError(RunState& state, std::string_view text) {
  state.ErrorFlag = true;
  emit(state, fatalErrorRecord(state.Dialect, text), platform::DocumentPhase::Complete);
}

void writeFooter(RunState& state) {
  std::string record;
  if (isPrtg(state)) {
    addLine(record);
    addLine(record, "</Prtg>");
  }
  addLine(record);
  emit(state, record, platform::DocumentPhase::Complete);
}

}  // namespace velkast
