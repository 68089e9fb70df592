#include "report/format.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>

#include "utf8.h"

namespace velkast {

namespace {

void appendTwoDigits(std::string& text, long value) {
  text.push_back(static_cast<char>('0' + value / 10 % 10));
  text.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

std::string hexByte(uint8_t byte) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return {digits[byte >> 4], digits[byte & 15]};
}

std::string formatTimeOfDay(const platform::TimeOfDay& time) {
  std::string text;
  appendTwoDigits(text, time.Hour);
  text.push_back(':');
  appendTwoDigits(text, time.Minute);
  text.push_back(':');
  appendTwoDigits(text, time.Second);
  return text;
}

std::string formatDateTime(const DateTime& value, TimeShown shown) {
  std::string text;
  appendTwoDigits(text, value.Day);
  text.push_back('.');
  appendTwoDigits(text, value.Month);
  text.push_back('.');
  appendTwoDigits(text, static_cast<unsigned>((value.Year % 100 + 100) % 100));
  text.push_back(' ');
  appendTwoDigits(text, value.Hour);
  text.push_back(':');
  appendTwoDigits(text, value.Minute);
  if (shown == TimeShown::Minutes) return text;
  text.push_back(':');
  appendTwoDigits(text, value.Second);
  return text;
}

namespace {

// The shortest digits that read back as `number`, written out with a point
// and without an exponent: 3.4e10 as 34000000000, 1e-7 as 0.0000001.
template <typename Number>
std::string shortestFixed(Number number) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, number, std::chars_format::scientific);
  if (error != std::errc()) return "0";
  const std::string_view scientific(text, static_cast<std::size_t>(end - text));
  const std::size_t e = scientific.find('e');
  const bool negative = scientific.front() == '-';
  std::string digits;
  for (const char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
    if (c != '.') digits += c;
  int exponent = 0;
  std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'), scientific.data() + scientific.size(),
                  exponent);
  // The point stands after digit number exponent + 1.
  const int point = exponent + 1;
  std::string fixed;
  if (point <= 0) {
    fixed = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    fixed = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    fixed = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  if (fixed == "0") return "0";
  return negative ? "-" + fixed : fixed;
}

}  // namespace

std::string valueText(const Value& value) {
  if (const auto* whole = std::get_if<int64_t>(&value)) return std::to_string(*whole);
  if (const auto* bit = std::get_if<bool>(&value)) return *bit ? "1" : "0";
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* wide = std::get_if<uint64_t>(&value)) return std::to_string(*wide);
  if (const auto* real = std::get_if<double>(&value)) return shortestFixed(*real);
  return shortestFixed(std::get<float>(value));
}

std::string numberText(double number) { return shortestFixed(number); }

bool isControl(char32_t character) { return character < 0x20 || (character >= 0x7F && character <= 0x9F); }

void appendOneLine(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(isControl(c) ? ' ' : static_cast<char>(c));
      ++i;
      continue;
    }
    // The bytes of a character stay as they are, unless it is a C1 control.
    std::size_t length = 1;
    const char32_t character = textCharacter(text.substr(i), length);
    if (isControl(character)) out.push_back(' ');
    else out.append(text.substr(i, length));
    i += length;
  }
}

std::string utf8Text(std::string_view text, bool blankControls) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const char32_t character = c < 0x80 ? c : textCharacter(text.substr(i), length);
    appendUtf8(out, blankControls && isControl(character) ? U' ' : character);
    i += length;
  }
  return out;
}

char32_t textCharacter(std::string_view text, std::size_t& length) {
  if (const std::optional<char32_t> character = utf8Character(text, length)) return *character;
  return platform::ansiCharacter(text, length);
}

}  // namespace velkast
