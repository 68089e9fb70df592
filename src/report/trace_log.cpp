#include "report/trace_log.h"

#include <algorithm>

#include "platform/platform.h"
#include "report/format.h"

namespace velkast {

namespace {

char shownCharacter(uint8_t byte) {
  const bool shown = byte == ' ' || byte == '$' || byte == '-' || byte == '_' || (byte >= '0' && byte <= '9') ||
                     (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
  return shown ? static_cast<char>(byte) : '.';
}

}  // namespace

bool openTrace(RunState& state, const std::string& homeDirectory) {
  std::string error;
  state.TraceFile = platform::createExclusiveFile(homeDirectory + platform::pathSeparator() + "Profiler.Trc", error);
  state.TraceFailed = false;
  if (state.TraceFile == platform::kNoFile) return false;
  platform::setLastWordsTrace(state.TraceFile);
  return true;
}

namespace {

bool tracing(const RunState& state) {
  return state.TraceOn && state.TraceFile != platform::kNoFile && !state.TraceFailed;
}

// Adds one stamped line to `lines`.
void addLine(std::string& lines, const std::string& stamp, std::string_view message) {
  lines += stamp;
  lines += ' ';
  lines += message;
  lines += "\r\n";
}

// Writes what one trace call traced, at once.
void writeLines(RunState& state, const std::string& lines) {
  if (!platform::writeFile(state.TraceFile, lines)) state.TraceFailed = true;
}

}  // namespace

void trace(RunState& state, std::string_view message) {
  if (!tracing(state)) return;
  std::string line;
  addLine(line, formatTimeOfDay(platform::localTimeOfDay()), message);
  writeLines(state, line);
}

std::string dumpLine(const uint8_t* bytes, std::size_t count) {
  count = std::min<std::size_t>(count, 16);
  // "DMP ", 16 groups of three columns, two blanks, one character per byte.
  std::string line(4 + 48 + 2 + count, ' ');
  line.replace(0, 4, "DMP ");
  for (std::size_t i = 0; i < count; ++i) {
    line.replace(4 + 3 * i, 2, hexByte(bytes[i]));
    line[54 + i] = shownCharacter(bytes[i]);
  }
  return line;
}

void dumpHex(RunState& state, const uint8_t* block, int32_t count) {
  if (!tracing(state) || count <= 0) return;
  // The dump's lines are traced together, in one write, with one time stamp.
  const std::string stamp = formatTimeOfDay(platform::localTimeOfDay());
  std::string lines;
  for (int32_t start = 0; start < count; start += 16)
    addLine(lines, stamp, dumpLine(block + start, static_cast<std::size_t>(std::min(16, count - start))));
  writeLines(state, lines);
}

void closeTrace(RunState& state) {
  if (state.TraceFile == platform::kNoFile) return;
  platform::setLastWordsTrace(platform::kNoFile);
  if (!platform::closeFile(state.TraceFile)) state.TraceFailed = true;
  state.TraceFile = platform::kNoFile;
}

}  // namespace velkast
