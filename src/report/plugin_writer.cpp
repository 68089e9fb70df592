#include "report/plugin_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/platform.h"
#include "report/format.h"
#include "utf8.h"

namespace velkast {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What the first line leaves of the output's bytes for the long output's
// notes of what was left out.
constexpr std::size_t kNotesRoom = 128;

// The unit of the performance data, only one the guidelines know.
std::string_view perfUnit(const Unit& unit) {
  switch (unit.Kind) {
    case UnitKind::Milliseconds: return "ms";
    case UnitKind::Seconds: return "s";
    case UnitKind::Percent: return "%";
    case UnitKind::Bytes: return "B";
    case UnitKind::Count:
    case UnitKind::Temperature:
    case UnitKind::None: return {};
    case UnitKind::Custom: break;
  }
  for (const std::string_view known : {"s", "ms", "us", "%", "B", "KB", "MB", "TB", "c"})
    if (unit.Text == known) return known;
  return {};
}

// The unit a long-output line shows after the value: its text, else the
// words of its kind.
std::string unitWords(const Unit& unit) {
  if (!unit.Text.empty()) return " " + pluginText(unit.Text);
  if (unit.Kind == UnitKind::Milliseconds) return " mSec";
  if (unit.Kind == UnitKind::Seconds) return " Sec";
  return {};
}

}  // namespace

std::string pluginText(std::string_view text) {
  std::string out = utf8Text(text, true);
  std::replace(out.begin(), out.end(), '|', '/');
  return out;
}

std::string rangeText(const Range& range) {
  std::string text = range.Inside ? "@" : "";
  if (range.Start == 0 && !range.Inside && range.End != kInfinity) return text + numberText(range.End);
  text += range.Start == -kInfinity ? "~" : numberText(range.Start);
  text += ":";
  if (range.End != kInfinity) text += numberText(range.End);
  return text;
}

std::string perfLabel(std::string_view name) {
  std::string label = pluginText(name);
  std::replace(label.begin(), label.end(), '=', '_');
  return label;
}

std::string labelIdentity(std::string_view name) {
  // Letter case folded: ASCII, and the letters of Latin-1 (U+00C0 to U+00DE
  // but U+00D7, two bytes in UTF-8), which a plant's names hold most.
  std::string label = perfLabel(name);
  for (std::size_t i = 0; i < label.size(); ++i) {
    unsigned char& c = reinterpret_cast<unsigned char&>(label[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    else if (c == 0xC3 && i + 1 < label.size()) {
      unsigned char& next = reinterpret_cast<unsigned char&>(label[++i]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) next = static_cast<unsigned char>(next + 0x20);
    }
  }
  return label;
}

std::string perfDataOf(const Channel& channel, const std::optional<Range>& warning,
                       const std::optional<Range>& critical) {
  std::string label;
  for (const char c : perfLabel(channel.Name)) {
    if (c == '\'') label += "''";
    else label += c;
  }
  std::string data = "'" + label + "'=" + valueText(channel.Value) + std::string(perfUnit(channel.Unit));
  const std::string fields[] = {warning ? rangeText(*warning) : "", critical ? rangeText(*critical) : ""};
  const std::size_t used = !fields[1].empty() ? 2 : !fields[0].empty() ? 1 : 0;
  for (std::size_t i = 0; i < used; ++i) data += ";" + fields[i];
  return data;
}

std::string PluginWriter::failedRead(const FailedRead& failed) {
  verdict_.failedRead(failed);
  lines_.push_back(pluginText(failed.Step + ": " + failed.Text));
  return {};
}

std::optional<std::string> PluginWriter::channel(const Channel& channel, int32_t) {
  const PluginVerdict::Ranges ranges = verdict_.channel(channel);
  const bool text = std::holds_alternative<std::string>(channel.Value);
  if (!text) perfData_.push_back(perfDataOf(channel, ranges.Warning, ranges.Critical));
  // A value shown by the name of its state has no unit after it.
  const bool named = channel.Names.Kind != States::None && channel.Names.Kind != States::Named;
  std::string line = pluginText(channel.Name) + ": " + shownValue(channel) + (named ? "" : unitWords(channel.Unit));
  if (!channel.Shown.empty()) line += " (" + pluginText(channel.Shown) + ")";
  lines_.push_back(std::move(line));
  return std::string();
}

std::string PluginWriter::error(std::string_view text) {
  verdict_.error(text);
  lines_.push_back(pluginText(text));
  return {};
}

std::string PluginWriter::fatal(std::string_view text) {
  state_ = PluginState::Unknown;
  return unknown(text);
}

std::string PluginWriter::earlyError(std::string_view text, std::string_view reason) {
  state_ = PluginState::Unknown;
  return unknown(text, reason);
}

std::string PluginWriter::help(std::string_view text) {
  state_ = PluginState::Ok;
  return std::string(text);
}

LastWords PluginWriter::lastWords(std::string_view text) const {
  // Nothing is written before the end: the words are the whole output,
  // with room for the cause's name that the platform may put in a
  // placeholder of the text (kept whatever the text, so that the words of
  // two texts of one length are alike but for them).
  const std::size_t most = kMostPluginBytes - (platform::kMostCallNameBytes - platform::kCallPlaceholder.size());
  const std::string output = unknown(text, {}, most);
  const int unknownCode = static_cast<int>(PluginState::Unknown);
  return {output, output, unknownCode, unknownCode};
}

std::string PluginWriter::channelIdentity(std::string_view name) const { return labelIdentity(name); }

std::unique_ptr<DialectWriter> makePluginWriter() { return std::make_unique<PluginWriter>(); }

namespace {

// The note that `n` lines were left out, ended by LF.
std::string leftOutNote(std::size_t n) { return "(" + std::to_string(n) + " more lines left out)\n"; }

// The output's lines after the first, as far as they fit in the plugin's
// bytes, and a line that says how many did not.
std::string assembled(std::string output, const std::vector<std::string_view>& more, std::size_t most) {
  output.reserve(most);
  output += '\n';
  constexpr std::size_t kNoteWords = std::string_view("( more lines left out)\n").size();
  for (std::size_t i = 0; i < more.size(); ++i) {
    // Room for this line, and for the note should a later one not fit.
    const std::size_t after = i + 1 < more.size() ? kNoteWords + std::to_string(more.size() - i).size() : 0;
    if (output.size() + more[i].size() + 1 + after > most) {
      output += leftOutNote(more.size() - i);
      break;
    }
    output += more[i];
    output += '\n';
  }
  return output;
}

}  // namespace

std::string PluginWriter::output(PluginState state, std::string_view text, std::vector<std::string_view> lines,
                                 std::size_t most) const {
  std::string first = "S7 " + std::string(stateName(state)) + " - " + std::string(text);
  // The performance data, the first whole, as far as the first line leaves
  // room for the notes after it.
  std::size_t shown = 0;
  for (const std::string& datum : perfData_) {
    const std::string_view between = shown == 0 ? " | " : " ";
    if (first.size() + between.size() + datum.size() + 1 + kNotesRoom > most) break;
    first += between;
    first += datum;
    ++shown;
  }
  std::string note;  // viewed by `lines` until the output is made
  if (const std::size_t left = perfData_.size() - shown; left > 0) {
    note = "(" + std::to_string(left) + " of " + std::to_string(perfData_.size()) + " channels' performance data left out)";
    lines.insert(lines.begin(), note);
  }
  return assembled(std::move(first), lines, most);
}

std::string PluginWriter::closing() {
  PluginVerdict::Outcome outcome = verdict_.outcome();
  state_ = outcome.State;
  std::vector<std::string_view> lines(lines_.begin(), lines_.end());
  lines.insert(lines.end(), outcome.Notes.begin(), outcome.Notes.end());
  return output(outcome.State, outcome.Text, std::move(lines));
}

std::string PluginWriter::unknown(std::string_view text, std::string_view more, std::size_t most) const {
  const std::string reason = more.empty() ? std::string() : pluginText(more);
  std::vector<std::string_view> lines;
  lines.reserve(lines_.size() + 1);
  if (!reason.empty()) lines.push_back(reason);
  lines.insert(lines.end(), lines_.begin(), lines_.end());
  return output(PluginState::Unknown, verdict_.unknownText(text), std::move(lines), most);
}

}  // namespace velkast
