// The line rules of 8-bit text files, shared by both platforms: read as a
// stream, so that a file of any size takes constant memory.
#include "platform/platform.h"

#include <cstdio>
#include <memory>

namespace velkast::platform {

namespace {

// One text being cut into lines, a chunk at a time.
struct LineCutter {
  std::size_t Keep;                // bytes kept of each line; the rest is dropped
  std::string Line;                // the line so far, at most Keep bytes
  bool Pending = false;            // a line has begun that no line end has closed yet
  bool Ended = false;              // a byte 1A ended the text
  const std::function<void(std::string_view)>& OnLine;
};

void feed(LineCutter& cutter, std::string_view chunk) {
  for (const char c : chunk) {
    if (c == '\x1A') {
      cutter.Ended = true;
      return;
    }
    if (c == '\n') {
      cutter.OnLine(cutter.Line);
      cutter.Line.clear();
      cutter.Pending = false;
    } else if (c != '\r') {  // CR LF ends the line at its LF; a lone CR is dropped
      if (cutter.Line.size() < cutter.Keep) cutter.Line.push_back(c);
      cutter.Pending = true;
    }
  }
}

void finish(LineCutter& cutter) {
  if (cutter.Pending) cutter.OnLine(cutter.Line);
}

}  // namespace

std::vector<std::string> splitTextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  const std::function<void(std::string_view)> collect = [&](std::string_view line) { lines.emplace_back(line); };
  LineCutter cutter{std::string::npos, {}, false, false, collect};
  feed(cutter, bytes);
  finish(cutter);
  return lines;
}

bool readTextLines(const std::string& path, std::size_t keep, const std::function<void(std::string_view)>& onLine) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return false;
  LineCutter cutter{keep, {}, false, false, onLine};
  char chunk[16 * 1024];
  while (!cutter.Ended) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    feed(cutter, std::string_view(chunk, n));
    if (n < sizeof chunk) break;
  }
  if (!cutter.Ended && std::ferror(file.get())) return false;
  finish(cutter);
  return true;
}

}  // namespace velkast::platform
