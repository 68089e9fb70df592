// The profile file: the one PLC a run talks to, in 13-character keyed lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "profile.h"

namespace velkast {

// Reads the profile `homeDirectory` + separator + `firstArgument` (unchanged).
// Fails with error 1006 when no regular file is there, and with 1007 when
// address, rack or slot is missing or empty, or rack or slot is not a whole
// number; the reason of 1007 says which line and why. Keeps the preset
// connection type 1 when the file has no connection-type line. A file with a
// byte-order mark is read in its encoding (UTF-8, or UTF-16 turned into UTF-8).
Result<Profile> readProfile(const std::string& homeDirectory, const std::string& firstArgument);

// Reads the profile at `path` as readProfile does; `address`, when given,
// stands in place of the file's address line, which may then be missing.
Result<Profile> readProfileAt(const std::string& path, const std::optional<std::string>& address);

// A profile's whole number: leading blanks, a sign, then decimal digits within
// the signed 32-bit range, or hexadecimal digits after "$", "x", "X", "0x" or
// "0X" using all 32 bits as two's complement. Nothing for any other text.
std::optional<int32_t> parseWholeNumber(std::string_view text);

// The connection type for a connection-type value: "P" 1, "O" 2, "S" 3, else 0.
uint16_t connectionTypeOf(std::string_view value);

}  // namespace velkast
