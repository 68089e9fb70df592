#include "report/format.h"

#include <chrono>
#include <cmath>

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

std::string formatDateTime(double value) {
  using namespace std::chrono;
  // The day number counts from 30.12.1899; the fraction's size is the time of
  // day, also for days before that date.
  double dayPart = std::trunc(value);
  long milliseconds = std::lround(std::fabs(value - dayPart) * 86400000.0);
  if (milliseconds >= 86400000) {
    milliseconds -= 86400000;
    dayPart += value < 0 ? -1 : 1;
  }
  const year_month_day date{sys_days{year{1899} / December / 30} + days{static_cast<long>(dayPart)}};
  std::string text;
  appendTwoDigits(text, static_cast<unsigned>(date.day()));
  text.push_back('.');
  appendTwoDigits(text, static_cast<unsigned>(date.month()));
  text.push_back('.');
  appendTwoDigits(text, (static_cast<int>(date.year()) % 100 + 100) % 100);
  text.push_back(' ');
  const long seconds = milliseconds / 1000;
  text += formatTimeOfDay({static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                           static_cast<int>(seconds % 60)});
  return text;
}

}  // namespace velkast
