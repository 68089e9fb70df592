// The line rules of 8-bit text files, shared by both platforms.
#include "platform/platform.h"

#include <cstdio>

namespace velkast::platform {

std::vector<std::string> splitTextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;  // a line has begun that no line end has closed yet
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1A') break;
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      pending = false;
    } else if (c != '\r') {  // CR LF ends the line at its LF; a lone CR is dropped
      line.push_back(c);
      pending = true;
    }
  }
  if (pending) lines.push_back(std::move(line));
  return lines;
}

std::optional<std::vector<std::string>> readTextLines(const std::string& path) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  // Read straight into the text, a page at a time and without a stdio buffer:
  // a profile is a few hundred bytes, and every fresh page the run touches
  // costs it a page fault.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  constexpr std::size_t kStep = 4096;
  std::string bytes;
  for (std::size_t n = kStep; n == kStep;) {
    const std::size_t start = bytes.size();
    bytes.resize(start + kStep);
    n = std::fread(bytes.data() + start, 1, kStep, file.get());
    bytes.resize(start + n);
  }
  if (std::ferror(file.get())) return std::nullopt;
  return splitTextLines(bytes);
}

}  // namespace velkast::platform
