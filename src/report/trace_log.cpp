#include "report/trace_log.h"

#include <algorithm>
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
  return true;
}

void trace(RunState& state, std::string_view message) {
  if (!state.TraceOn || !state.Trace) return;
  const std::string stamp = formatTimeOfDay(platform::localTimeOfDay()) + ' ';
  state.Trace.write(stamp.data(), static_cast<std::streamsize>(stamp.size()));
  state.Trace.write(message.data(), static_cast<std::streamsize>(message.size()));
  state.Trace.write("\r\n", 2);
  if (!state.Trace) throw std::ios_base::failure("the trace file could not be written");
}

std::string dumpLine(const uint8_t* bytes, std::size_t count) {
  static constexpr char digits[] = "0123456789ABCDEF";
  count = std::min<std::size_t>(count, 16);
  // "DMP ", 16 groups of three columns, two blanks, one character per byte.
  std::string line(4 + 48 + 2 + count, ' ');
  line.replace(0, 4, "DMP ");
  for (std::size_t i = 0; i < count; ++i) {
    line[4 + 3 * i] = digits[bytes[i] >> 4];
    line[5 + 3 * i] = digits[bytes[i] & 15];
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
  const bool written = state.Trace && state.TraceFile->pubsync() == 0;
  state.Trace.rdbuf(nullptr);
  state.TraceFile.reset();
  if (!written) throw std::ios_base::failure("the trace file could not be written");
}

}  // namespace velkast
