// The run's fixed text formats, the same whatever the machine's regional
// settings: times "hh:mm:ss", dates "DD.MM.YY", hex bytes "0A".
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace velkast {

// Two upper-case hexadecimal digits.
std::string hexByte(uint8_t byte);

// "hh:mm:ss", 24-hour, two digits each.
std::string formatTimeOfDay(const platform::TimeOfDay& time);

// A date-time value (days since 30.12.1899, the time of day as the fraction)
// as "DD.MM.YY hh:mm:ss"; the zero value gives "30.12.99 00:00:00".
std::string formatDateTime(double value);

}  // namespace velkast
