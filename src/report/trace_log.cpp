#include "report/trace_log.h"

#include <algorithm>

#include "report/format.h"

namespace velkast {

namespace {

char shownCharacter(uint8_t byte) {
  const bool shown = byte == ' ' || byte == '$' || byte == '-' || byte == '_' || (byte >= '0' && byte <= '9') ||
                     (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
  return shown ? static_cast<char>(byte) : '.';
}

// Adds one stamped line to `lines`. A CR or LF in the message (from the PLC,
// or from an argument) becomes a blank, so that it forges no line of its own.
void addLine(std::string& lines, const std::string& stamp, std::string_view message) {
  lines += stamp;
  lines += ' ';
  appendOneLine(lines, message);
  lines += "\r\n";
}

}  // namespace

Result<void> TraceLog::open(const std::string& homeDirectory) {
  return openFile(homeDirectory + platform::pathSeparator() + "Profiler.Trc");
}

Result<void> TraceLog::openFile(const std::string& path) {
  const Result<platform::FileHandle> file = platform::createExclusiveFile(path);
  if (!file) return Failure{"* Trace-File failed...", file.failure().Reason};
  file_ = *file;
  opened_ = true;
  platform::setLastWordsTrace(file_);
  return {};
}

void TraceLog::trace(std::string_view message) {
  if (!writing()) return;
  std::string line;
  addLine(line, formatTimeOfDay(platform::localTimeOfDay()), message);
  if (!platform::writeFile(file_, line)) failed_ = true;
}

std::string dumpLine(std::span<const uint8_t> bytes) {
  bytes = bytes.first(std::min<std::size_t>(bytes.size(), 16));
  // "DMP ", 16 groups of three columns, two blanks, one character per byte.
  std::string line(4 + 48 + 2 + bytes.size(), ' ');
  line.replace(0, 4, "DMP ");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    line.replace(4 + 3 * i, 2, hexByte(bytes[i]));
    line[54 + i] = shownCharacter(bytes[i]);
  }
  return line;
}

void TraceLog::dumpHex(std::span<const uint8_t> bytes) {
  if (!writing() || bytes.empty()) return;
  const std::string stamp = formatTimeOfDay(platform::localTimeOfDay());
  std::string lines;
  for (std::size_t start = 0; start < bytes.size(); start += 16)
    addLine(lines, stamp, dumpLine(bytes.subspan(start, std::min<std::size_t>(16, bytes.size() - start))));
  if (!platform::writeFile(file_, lines)) failed_ = true;
}

void TraceLog::close() {
  if (file_ == platform::kNoFile) return;
  platform::setLastWordsTrace(platform::kNoFile);
  if (!platform::closeFile(file_)) failed_ = true;
  file_ = platform::kNoFile;
}

}  // namespace velkast
