#include "report/monitor_output.h"

#include <cctype>

#include "report/format.h"

namespace velkast {

namespace {

// Adds the pieces to the document as one line with its CR LF.
template <typename... Pieces>
void writeLine(RunState& state, const Pieces&... pieces) {
  ((state.Out += pieces), ...);
  state.Out += "\r\n";
}

bool isPrtg(const RunState& state) { return state.Dialect == Dialect::Prtg; }

// The length of a reference beginning at `text[0]` ("&"), or 0 when none begins there.
std::size_t referenceLength(std::string_view text) {
  for (std::string_view entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
    if (text.starts_with(entity)) return entity.size();
  const auto digitsThen = [&](std::size_t start, auto isDigit) -> std::size_t {
    std::size_t end = start;
    while (end < text.size() && isDigit(static_cast<unsigned char>(text[end]))) ++end;
    return end > start && end < text.size() && text[end] == ';' ? end + 1 : 0;
  };
  if (text.starts_with("&#x")) return digitsThen(3, [](unsigned char c) { return std::isxdigit(c) != 0; });
  if (text.starts_with("&#")) return digitsThen(2, [](unsigned char c) { return std::isdigit(c) != 0; });
  return 0;
}

}  // namespace

std::string xmlText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '&': {
        const std::size_t length = referenceLength(text.substr(i));
        if (length == 0) {
          escaped += "&amp;";
        } else {
          escaped.append(text.substr(i, length));
          i += length - 1;
        }
        break;
      }
      default: escaped.push_back(text[i]);
    }
  }
  return escaped;
}

std::string channelKey(std::string_view name) {
  std::string key(name);
  for (const char replaced : {' ', '/', '\\', '[', ']', '*', '(', ')', ':'}) {
    // Each replacement keeps at most the 99 characters after the replaced one.
    for (std::size_t at = key.find(replaced); at != std::string::npos; at = key.find(replaced))
      key = key.substr(0, at) + '_' + key.substr(at + 1, 99);
  }
  return key;
}

void writeEarlyError(RunState& state, std::string_view text) {
  if (isPrtg(state)) {
    writeLine(state, "<Prtg>");
    writeLine(state);
    writeLine(state, "<Error>1</Error>");
    writeLine(state, "<Text>", xmlText(trimmed(text)), "</Text>");
    writeLine(state);
    writeLine(state, "</Prtg>");
  } else {
    writeLine(state, text);
  }
}

void writeHeader(RunState& state) {
  if (!isPrtg(state)) return;
  writeLine(state);
  writeLine(state, "<Prtg>");
}

void writeChannel(RunState& state, std::string_view name, std::string_view value, std::string_view unit) {
  ++state.ChannelCount;
  switch (state.Dialect) {
    case Dialect::Prtg:
      writeLine(state);
      writeLine(state, "<Result><Channel>", xmlText(name), "</Channel>");
      if (!unit.empty()) {
        writeLine(state, "<Unit>Custom</Unit>");
        writeLine(state, "<CustomUnit>", xmlText(unit), "</CustomUnit>");
      }
      writeLine(state, "<Value>", xmlText(value), "</Value></Result>");
      break;
    case Dialect::Orion: {
      if (state.ChannelCount > 10) return;
      const std::string key = channelKey(name);
      writeLine(state, "Message.", key, ": ", name, " (", unit.empty() ? "#" : unit, ")");
      writeLine(state, "Statistic.", key, ": ", value);
      writeLine(state);
      break;
    }
    case Dialect::ConText:
      writeLine(state, "ConText.", channelKey(name), " ", value, ", <", name, " (", unit.empty() ? "#" : unit, ")>");
      break;
  }
}

void writeSummary(RunState& state, std::string_view text) {
  if (isPrtg(state)) {
    writeLine(state);
    writeLine(state, "<Text>", xmlText(trimmed(text)), "</Text>");
  } else {
    writeLine(state, "# ", trimmed(text));
  }
}

void writeError(RunState& state, std::string_view text) {
  state.ErrorFlag = true;
  if (isPrtg(state)) {
    writeLine(state, "<Error>1</Error>");
    writeLine(state, "<Text>", xmlText(trimmed(text)), "</Text>");
    writeLine(state);
  } else {
    writeLine(state, "# Error: ", trimmed(text));
  }
}

void writeFatalError(RunState& state, std::string_view text) {
  writeError(state, text);
  if (isPrtg(state)) writeLine(state, "</Prtg>");
}

void writeFooter(RunState& state) {
  if (isPrtg(state)) {
    writeLine(state);
    writeLine(state, "</Prtg>");
  }
  writeLine(state);
}

}  // namespace velkast
