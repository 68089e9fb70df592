#include "report/line_writer.h"

#include "report/format.h"
#include "report/record_lines.h"
#include "trimmed.h"

namespace velkast {

namespace {

// The unit's words in a channel's line: its text, else the words of its
// kind, else "#" for none.
std::string unitWords(const Unit& unit) {
  if (!unit.Text.empty()) return oneLine(unit.Text);
  switch (unit.Kind) {
    case UnitKind::Milliseconds: return "mSec";
    case UnitKind::Seconds: return "Sec";
    case UnitKind::Bytes: return "Bytes";
    case UnitKind::Percent: return "%";
    case UnitKind::Count:
    case UnitKind::Temperature:
    case UnitKind::Custom:
    case UnitKind::None: return "#";
  }
  return "#";
}

std::string errorLine(std::string_view text) {
  std::string record;
  addLine(record, "# Error: ", oneLine(trimmed(text)));
  return record;
}

// The early error is the one line of the text as it was given, untrimmed.
std::string earlyLine(std::string_view text) {
  std::string record;
  addLine(record, oneLine(text));
  return record;
}

// What both line dialects share; each writes its channel lines its own way.
class LineWriter : public DialectWriter {
 public:
  std::string opening() override { return {}; }

  std::string failedRead(const FailedRead& failed) override { return error(failed.Step + ": " + failed.Text); }

  std::string summary(std::string_view text) override {
    std::string record;
    addLine(record, "# ", oneLine(trimmed(text)));
    return record;
  }

  std::string error(std::string_view text) override { return errorLine(text); }
  std::string fatal(std::string_view text) override { return errorLine(text); }

  std::string closing() override {
    std::string record;
    addLine(record);
    return record;
  }

  std::string earlyError(std::string_view text, std::string_view) override { return earlyLine(text); }

  std::string help(std::string_view text) override { return std::string(text); }

  LastWords lastWords(std::string_view text) const override { return {earlyLine(text), errorLine(text), 0, 1}; }

  int exitCode(bool failed) const override { return failed ? 1 : 0; }
  bool waitsAfterDocument() const override { return true; }
  int32_t mostChannels() const override { return 50; }
  std::string channelIdentity(std::string_view name) const override { return channelKey(oneLine(name)); }
};

class OrionWriter final : public LineWriter {
 public:
  std::optional<std::string> channel(const Channel& channel, int32_t number) override {
    // Neither line dialect has a text channel: where a text goes is the group's to say.
    if (std::holds_alternative<std::string>(channel.Value)) return std::nullopt;
    // Orion's script monitors take the first ten channels of a run, no more.
    if (number > 10) return std::string();
    const std::string name = oneLine(channel.Name);
    const std::string key = channelKey(name);
    std::string record;
    addLine(record, "Message.", key, ": ", name, " (", unitWords(channel.Unit), ")");
    addLine(record, "Statistic.", key, ": ", valueText(channel.Value));
    addLine(record);
    return record;
  }
};

class ConTextWriter final : public LineWriter {
 public:
  std::optional<std::string> channel(const Channel& channel, int32_t) override {
    if (std::holds_alternative<std::string>(channel.Value)) return std::nullopt;
    const std::string name = oneLine(channel.Name);
    std::string record;
    addLine(record, "ConText.", channelKey(name), " ", valueText(channel.Value), ", <", name, " (",
            unitWords(channel.Unit), ")>");
    return record;
  }
};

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

std::unique_ptr<DialectWriter> makeOrionWriter() { return std::make_unique<OrionWriter>(); }
std::unique_ptr<DialectWriter> makeConTextWriter() { return std::make_unique<ConTextWriter>(); }

}  // namespace velkast
