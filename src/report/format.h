// The run's fixed text formats, the same whatever the machine's regional
// settings: times "hh:mm:ss", dates "DD.MM.YY", hex bytes "0A", numbers
// with "." for the decimal point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "readings.h"

namespace velkast {

// Two upper-case hexadecimal digits.
std::string hexByte(uint8_t byte);

// "hh:mm:ss", 24-hour, two digits each.
std::string formatTimeOfDay(const platform::TimeOfDay& time);

// How much of the time a date and time shows.
enum class TimeShown { Minutes, Seconds };

// A date and time as "DD.MM.YY hh:mm:ss", or "DD.MM.YY hh:mm" with Minutes;
// the zero clock (DateTime{}) gives "30.12.99 00:00:00".
std::string formatDateTime(const DateTime& value, TimeShown shown = TimeShown::Seconds);

// A value as the documents write it: a whole number in decimal with "-" for
// a negative one; a bit as 0 or 1; a REAL as the shortest decimal text that
// reads back as the same 32-bit number, with a point and never an exponent
// (21.5, 0.1, -3, 100000), an LREAL likewise as a 64-bit number; an
// unsigned 64-bit number exactly; a text as it is, for the dialect to make
// safe. Not for a REAL or LREAL that is no finite number.
std::string valueText(const Value& value);

// A limit in the same form: the shortest decimal text that reads back as it.
std::string numberText(double number);

// Whether a character is a control: C0 (TAB, CR, LF and NUL among them),
// DEL, or C1.
bool isControl(char32_t character);

// Appends `text` to `out` as part of one line: each control character in it
// (from the PLC, a file or an argument: a CR or LF that would forge a line of
// its own, a TAB, a NUL, a C1 control, read as textCharacter reads it)
// becomes one blank. Every other byte stays as it is.
void appendOneLine(std::string& out, std::string_view text);

// The text in UTF-8, each character read as textCharacter reads it: so a
// name in a profile saved in the PC's code page and the same name typed on a
// command line in UTF-8 are one text. With `blankControls`, each control
// character becomes one blank.
std::string utf8Text(std::string_view text, bool blankControls = false);

// The character at the start of a text from the PLC, a file or an argument,
// which may be UTF-8 or the PC's ANSI code page: a valid UTF-8 sequence, else
// one character of the code page (platform::ansiCharacter). Sets `length` to
// its bytes. Not for an empty text.
char32_t textCharacter(std::string_view text, std::size_t& length);

}  // namespace velkast
