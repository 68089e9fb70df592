// Reads a trace file's text back as its messages, checking on the way that
// every line begins with an "hh:mm:ss " time stamp and ends with CR LF.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace velkast::testing {

inline std::vector<std::string> traceMessages(const std::string& text) {
  std::vector<std::string> messages;
  const std::regex stamp("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] ");
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    EXPECT_TRUE(line.size() >= 9 && std::regex_match(line.substr(0, 9), stamp)) << line;
    messages.push_back(line.size() >= 9 ? line.substr(9) : line);
  }
  EXPECT_EQ(start, text.size()) << "every trace line ends with CR LF";
  return messages;
}

}  // namespace velkast::testing
