// The product's texts as the tests write and expect them, written out once:
// a profile file, and the early error document of the Prtg dialect; and how
// often a part stands in a document.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velkast::testing {

// The fields of a profile file; an empty one has no line. Rack and slot are
// 0 and 2 unless given.
struct ProfileFields {
  std::string Address;
  std::string Rack = "0";
  std::string Slot = "2";
  std::string Type;
  std::string ConnectionType;
  std::string Label;
  std::string Description;
  std::string LocalTsap;
  std::string RemoteTsap;
};

// A profile file: one "key: value" line ending in CR LF for each field given.
inline std::string profileText(const ProfileFields& fields) {
  std::string text;
  const std::pair<const char*, const std::string*> lines[] = {
      {"IP-Addr....: ", &fields.Address},  {"SPS-Rack...: ", &fields.Rack},     {"SPS-Slot...: ", &fields.Slot},
      {"SPS-Type...: ", &fields.Type},     {"SPS-ConTyp.: ", &fields.ConnectionType},
      {"SPS-Profile: ", &fields.Label},    {"Description: ", &fields.Description},
      {"SPS-Local..: ", &fields.LocalTsap}, {"SPS-Remote.: ", &fields.RemoteTsap},
  };
  for (const auto& [key, value] : lines)
    if (!value->empty()) text += key + *value + "\r\n";
  return text;
}

// A profile of the PLC at `address`, with its description and a line
// "SPS-Value..: " + value for each of `values`.
inline std::string profileWithValues(const std::string& address, const std::vector<std::string>& values = {},
                                     const std::string& description = "Press 3") {
  std::string text = profileText({.Address = address, .Description = description});
  for (const auto& value : values) text += "SPS-Value..: " + value + "\r\n";
  return text;
}

// The early error document of the Prtg dialect, around `text` as it stands
// between <Text> and </Text>.
inline std::string prtgEarlyError(const std::string& text) {
  return "<Prtg>\r\n\r\n<Error>1</Error>\r\n<Text>" + text + "</Text>\r\n\r\n</Prtg>\r\n";
}

// How often `part` stands in `text`, overlapping ones counted.
inline std::ptrdiff_t occurrences(const std::string& text, const std::string& part) {
  std::ptrdiff_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace velkast::testing
