#include "report/trace_log.h"

#include <ios>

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
  state.TraceFile = platform::createSharedReadFile(homeDirectory + platform::pathSeparator() + "Profiler.Trc", error);
  if (!state.TraceFile) return false;
  state.Trace.rdbuf(state.TraceFile.get());
  state.Trace.clear();
  // Each line goes out at once: readers see the trace as it grows, and a
  // failed write shows at the line that failed.
  state.Trace.setf(std::ios::unitbuf);
  return true;
}

void trace(RunState& state, std::string_view message) {
  if (!state.TraceOn || !state.Trace) return;
  state.Trace << formatTimeOfDay(platform::localTimeOfDay()) << ' ' << message << "\r\n";
  if (!state.Trace) throw std::ios_base::failure("the trace file could not be written");
}

std::string dumpLine(const uint8_t* bytes, std::size_t count) {
  std::string hex, shown;
  for (std::size_t i = 0; i < count; ++i) {
    hex += hexByte(bytes[i]);
    hex += ' ';
    shown += shownCharacter(bytes[i]);
  }
  hex.resize(48, ' ');
  return "DMP " + hex + "  " + shown;
}

void dumpHex(RunState& state, const uint8_t* block, int32_t count) {
  for (int32_t start = 0; start < count; start += 16)
    trace(state, dumpLine(block + start, static_cast<std::size_t>(std::min(16, count - start))));
}

void closeTrace(RunState& state) {
  if (!state.TraceFile) return;
  const bool written = state.Trace && state.TraceFile->pubsync() == 0;
  state.Trace.rdbuf(nullptr);
  state.TraceFile.reset();
  if (!written) throw std::ios_base::failure("the trace file could not be written");
}

}  // namespace velkast
