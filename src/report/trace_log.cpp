#include "report/trace_log.h"

#include <algorithm>
#include <ios>

#include "platform/platform.h"
#include "report/format.h"

namespace velkast {

namespace {

char shownCharacter(uint8_t byte) {
  const bool shown = byte == ' ' || byte == '$' || byte == '-' || byte == '_' || (byte >= '0' && byte <= '9') ||
                     (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
  return shown ? static_cast<char>(byte) : '.';
}

constexpr std::size_t kWriteOutAt = 64 * 1024;

// Writes the pending lines to the file, in place of what an earlier run left
// there; false, and TraceFailed set, when that fails.
bool writeOut(RunState& state) {
  const bool written = platform::writeOver(state.TraceFile.get(), state.TracePending);
  state.TracePending.clear();
  if (!written) state.TraceFailed = true;
  return written;
}

[[noreturn]] void raiseTraceFailure() { throw std::ios_base::failure("the trace file could not be written"); }

}  // namespace

bool openTrace(RunState& state, const std::string& homeDirectory) {
  std::string error;
  state.TraceFile = platform::createSharedReadFile(homeDirectory + platform::pathSeparator() + "Profiler.Trc", error);
  state.TracePending.clear();
  state.TraceFailed = false;
  return state.TraceFile != nullptr;
}

void trace(RunState& state, std::string_view message) {
  if (!state.TraceOn || !state.TraceFile || state.TraceFailed) return;
  state.TracePending += formatTimeOfDay(platform::localTimeOfDay());
  state.TracePending += ' ';
  state.TracePending += message;
  state.TracePending += "\r\n";
  if (state.TracePending.size() >= kWriteOutAt && !writeOut(state)) raiseTraceFailure();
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
  for (int32_t start = 0; start < count; start += 16)
    trace(state, dumpLine(block + start, static_cast<std::size_t>(std::min(16, count - start))));
}

void closeTrace(RunState& state) {
  if (!state.TraceFile) return;
  const bool written = !state.TraceFailed && writeOut(state);
  if (std::fclose(state.TraceFile.release()) != 0 || !written) raiseTraceFailure();
}

}  // namespace velkast
