// The line rules of the text files the run reads (the profile and the path
// file), read as a stream so that a file of any size takes constant memory.
// A file that begins with a byte-order mark is read in its encoding: UTF-8
// without the mark, UTF-16 (LE or BE) as its characters in UTF-8. Any other
// file is read as 8-bit bytes, taken as they are.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velkast {

// Gives each line of the file to `onLine` in order: CR LF or LF ends a line,
// a CR not followed by LF is dropped, a byte 1A ends the text, the last line
// needs no line end. Each line is cut to its first `keep` bytes. False when
// the file cannot be opened, or a read fails part-way (the lines before it
// have been given).
bool readTextLines(const std::string& path, std::size_t keep, const std::function<void(std::string_view)>& onLine);

// The same line rules over bytes already in memory, no line cut.
std::vector<std::string> splitTextLines(std::string_view bytes);

}  // namespace velkast
