#include "run/profile_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/platform.h"
#include "run/text_lines.h"
#include "run/value_line.h"
#include "trimmed.h"
#include "utf8.h"

namespace velkast {

namespace {

constexpr std::size_t kKeyLength = 13;
// A value is cut to its first 99 characters, the longest text a profile's
// field ever held; the characters after a line's 112th are never read. A
// character may take up to 4 bytes (UTF-8, or UTF-16 read into it).
constexpr std::size_t kValueLength = 99;
constexpr std::size_t kLongestCharacter = 4;

// The profile's texts as read, before rack and slot become numbers, and the
// line each of the three required values came from (0: none).
struct ProfileTexts {
  std::string Rack;
  std::string Slot;
  std::string Port;
  std::string Timeout;
  int AddressLine = 0;
  int RackLine = 0;
  int SlotLine = 0;
  int PortLine = 0;
  int TimeoutLine = 0;
};

// Whether a clock line's value names UTC, in any letter case, blanks around it aside.
bool isUtc(std::string_view value) {
  const std::string_view word = trimmed(value);
  return word.size() == 3 && std::toupper(static_cast<unsigned char>(word[0])) == 'U' &&
         std::toupper(static_cast<unsigned char>(word[1])) == 'T' &&
         std::toupper(static_cast<unsigned char>(word[2])) == 'C';
}

constexpr std::string_view kValueKey = "SPS-Value..: ";

// Whether a line that is no value line was meant as one: it begins with the
// value key's letters, in any case, but its key is not exactly the value key.
bool looksLikeValueLine(std::string_view line) {
  constexpr std::string_view kLetters = "SPS-VALUE";
  if (line.size() < kLetters.size()) return false;
  for (std::size_t i = 0; i < kLetters.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(line[i])) != kLetters[i]) return false;
  return line.substr(0, std::min(line.size(), kKeyLength)) != kValueKey;
}

// The record of a line meant as a value line whose key is not the value key.
ValueLine mistypedValueLine(int number, std::string_view line) {
  const std::size_t colon = line.find(':');
  const std::string_view key = colon == std::string_view::npos ? line : line.substr(0, colon + 1);
  ValueLine mistyped;
  mistyped.Number = number;
  mistyped.Label = std::string(key.substr(0, characterPrefix(key, kKeyLength)));
  mistyped.Problem = "the key of a value line is \"" + std::string(kValueKey) + "\" (13 characters), not \"" +
                     std::string(line.substr(0, characterPrefix(line, kKeyLength))) + "\"";
  return mistyped;
}

// Stores the value of line `number` when its first 13 characters are a key.
void readLine(std::string_view line, int number, Profile& profile, ProfileTexts& texts) {
  if (looksLikeValueLine(line)) {
    // A value line with a mistyped key would drop the value without a word.
    profile.Values.push_back(mistypedValueLine(number, line));
    return;
  }
  if (line.size() < kKeyLength) return;
  const std::string_view key = line.substr(0, kKeyLength);
  if (key == kValueKey) {
    // A value line is read whole or refused: a cut one would name another value.
    profile.Values.push_back(readValueLine(number, line.substr(kKeyLength), kValueLength));
    return;
  }
  const std::string_view rest = line.substr(kKeyLength);
  const std::string value(rest.substr(0, characterPrefix(rest, kValueLength)));
  if (key == "IP-Addr....: ") profile.Address = value, texts.AddressLine = number;
  else if (key == "SPS-Rack...: ") texts.Rack = value, texts.RackLine = number;
  else if (key == "SPS-Slot...: ") texts.Slot = value, texts.SlotLine = number;
  else if (key == "SPS-Type...: ") profile.PlcType = value;
  else if (key == "SPS-Local..: ") profile.LocalTsap = value;
  else if (key == "SPS-Remote.: ") profile.RemoteTsap = value;
  else if (key == "SPS-ConTyp.: ") profile.ConnectionType = connectionTypeOf(value);
  else if (key == "SPS-Profile: ") profile.ProfileLabel = value;
  else if (key == "Description: ") profile.Description = value;
  else if (key == "SPS-Program: ") profile.ProgramChecksum = value;
  else if (key == "SPS-Clock..: ") profile.ClockUtc = isUtc(value);
  else if (key == "SPS-Port...: ") texts.Port = value, texts.PortLine = number;
  else if (key == "SPS-Timeout: ") texts.Timeout = value, texts.TimeoutLine = number;
}

// An optional whole number of a profile line within [least, most]: nothing
// for no line, else the number or, in `problem`, why it is none.
std::optional<int32_t> boundedNumber(std::string_view key, int line, std::string_view value, int32_t least,
                                     int32_t most, std::string& problem) {
  if (line == 0) return std::nullopt;
  const std::optional<int32_t> number = parseWholeNumber(value);
  if (number && *number >= least && *number <= most) return number;
  problem = "line " + std::to_string(line) + ": \"" + std::string(key) + "\" value \"" + std::string(value) +
            "\" is no whole number from " + std::to_string(least) + " to " + std::to_string(most);
  return std::nullopt;
}

// Why a required value is missing or invalid, for a person reading standard
// error; empty when it is fine.
std::string problemWith(std::string_view key, int line, std::string_view value, bool number) {
  const std::string quoted = "\"" + std::string(key) + "\"";
  if (line == 0) return "no line " + quoted;
  const std::string at = "line " + std::to_string(line) + ": " + quoted;
  if (value.empty()) return at + " has no value";
  if (number && !parseWholeNumber(value)) return at + " value \"" + std::string(value) + "\" is no whole number";
  return {};
}

}  // namespace

uint16_t connectionTypeOf(std::string_view value) {
  if (value.empty()) return 0;
  switch (value.front()) {
    case 'P': return 1;
    case 'O': return 2;
    case 'S': return 3;
    default: return 0;
  }
}

std::optional<int32_t> parseWholeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
    base = 16;
    text.remove_prefix(1);
  }
  // from_chars takes no sign, blank or prefix of its own here: the digits alone.
  if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (base == 16) {
    if (magnitude > 0xFFFFFFFFu) return std::nullopt;
    const uint32_t bits = static_cast<uint32_t>(negative ? 0u - magnitude : magnitude);
    return static_cast<int32_t>(bits);
  }
  if (magnitude > (negative ? 2147483648u : 2147483647u)) return std::nullopt;
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
}

Result<Profile> readProfile(const std::string& homeDirectory, const std::string& firstArgument) {
  return readProfileAt(homeDirectory + platform::pathSeparator() + firstArgument, std::nullopt);
}

Result<Profile> readProfileAt(const std::string& path, const std::optional<std::string>& address) {
  if (!platform::isRegularFile(path)) return Failure{"Error 1006: Profile " + path + " missing...", {}};
  // A file that exists but cannot be read counts as a file without lines.
  Profile profile;
  ProfileTexts texts;
  int number = 0;
  // One character more than a line keeps, so that a value line too long shows.
  const bool readable = readTextLines(path, kKeyLength + (kValueLength + 1) * kLongestCharacter, [&](std::string_view line) {
    readLine(line, ++number, profile, texts);
  });
  if (!readable) {
    profile = Profile{};
    texts = {};
  }
  if (profile.PlcType.starts_with("S7 - ")) profile.PlcType.replace(0, 5, "S7-");
  if (address) profile.Address = *address, texts.AddressLine = -1;

  const auto rack = parseWholeNumber(texts.Rack);
  const auto slot = parseWholeNumber(texts.Slot);
  // A rack or slot that is no whole number stops the run like a missing one.
  if (profile.Address.empty() || !rack || !slot) {
    // The document's text is fixed; a person at a console learns why.
    std::string reasons = readable ? "" : "the file cannot be read";
    for (const std::string& problem : {problemWith("IP-Addr....: ", texts.AddressLine, profile.Address, false),
                                       problemWith("SPS-Rack...: ", texts.RackLine, texts.Rack, true),
                                       problemWith("SPS-Slot...: ", texts.SlotLine, texts.Slot, true)})
      if (readable && !problem.empty()) reasons += (reasons.empty() ? "" : "; ") + problem;
    return Failure{"Error 1007: Profile Parameters invalid...", path + ": " + reasons};
  }
  profile.Rack = *rack;
  profile.Slot = *slot;
  // A port or a time-out that is given must be one: a wrong one would reach another PLC, or none.
  std::string problem;
  if (const auto port = boundedNumber("SPS-Port...: ", texts.PortLine, texts.Port, 1, 65535, problem))
    profile.Port = static_cast<uint16_t>(*port);
  if (const auto timeout = boundedNumber("SPS-Timeout: ", texts.TimeoutLine, texts.Timeout, 100, 20000, problem))
    profile.ReceiveTimeout = *timeout;
  if (!problem.empty()) return Failure{"Error 1007: Profile Parameters invalid...", path + ": " + problem};
  return profile;
}

}  // namespace velkast
