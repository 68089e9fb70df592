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
  std::string bytes;
  char buffer[16384];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) bytes.append(buffer, n);
  if (std::ferror(file.get())) return std::nullopt;
  return splitTextLines(bytes);
}

}  // namespace velkast::platform
