// The line rules of 8-bit text files, shared by both platforms: read as a
// stream, so that a file of any size takes constant memory.
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// Adds bytes of the line so far, as many as it keeps.
void keep(LineCutter& cutter, std::string_view bytes) {
  if (bytes.empty()) return;
  cutter.Pending = true;
  if (cutter.Line.size() < cutter.Keep) cutter.Line.append(bytes.substr(0, cutter.Keep - cutter.Line.size()));
}

void feed(LineCutter& cutter, std::string_view chunk) {
  // Only LF, CR and 1A mean something; the next of each is found with memchr,
  // so that the bytes between them are taken at once.
  const char* const end = chunk.data() + chunk.size();
  const auto next = [end](const char* from, char c) {
    const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
  };
  const char* at = chunk.data();
  const char* lf = next(at, '\n');
  const char* cr = next(at, '\r');
  const char* eof = next(at, '\x1A');
  while (at < end) {
    const char* special = std::min({lf, cr, eof});
    keep(cutter, std::string_view(at, static_cast<std::size_t>(special - at)));
    if (special == end) return;
    if (special == eof) {
      cutter.Ended = true;
      return;
    }
    if (special == lf) {
      cutter.OnLine(cutter.Line);
      cutter.Line.clear();
      cutter.Pending = false;
      lf = next(special + 1, '\n');
    } else {  // a CR is dropped: CR LF ends the line at its LF, a lone CR ends nothing
      cr = next(special + 1, '\r');
    }
    at = special + 1;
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
  char chunk[64 * 1024];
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
