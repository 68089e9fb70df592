// The line rules that the CR LF dialects (PRTG, Orion, ConText) share.
#pragma once

#include <string>
#include <string_view>

#include "report/format.h"

namespace velkast {

// Adds the pieces to a record as one line with its CR LF. The pieces are the
// dialect's own texts and texts already made safe for it.
template <typename... Pieces>
void addLine(std::string& record, const Pieces&... pieces) {
  ((record += pieces), ...);
  record += "\r\n";
}

// A text for one line, whatever it holds (appendOneLine).
inline std::string oneLine(std::string_view text) {
  std::string line;
  appendOneLine(line, text);
  return line;
}

}  // namespace velkast
