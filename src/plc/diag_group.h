// The PlcDiag group: the CPU's own diagnostics from its system status lists
// (plc/diagnostics.h decodes them), the PLC's clock against the host's, and
// the user program's checksum against the one the profile expects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plc/diagnostics.h"
#include "plc/session.h"
#include "readings.h"
#include "result.h"

namespace velkast {

// The group's channels, by name, in the order it gives them.
inline constexpr std::string_view kPlcDiagChannels[] = {
    "Cycle Time",       "Cycle Time Min",     "Cycle Time Max",    "LED SF",           "LED BF",
    "LED FRCE",         "LED MAINT",          "Protection Level",  "Mode Switch",      "Free Connections",
    "Diagnostic Events", "Last Event Age",    "Clock Offset"};

// The library's code for a list the CPU does not offer (Snap7's
// errCliItemNotAvailable, from the CPU's return code 16#0A).
inline constexpr int32_t kSzlNotAvailable = 0x00C00000;

// Reads the lists in the channels' order (0x0222 index 1, 0x0074, 0x0132
// index 4, 0x0132 index 1, 0x00A0), each once, tracing each request's verdict
// and the bytes of its answer, and gives each channel the CPU reports. A list
// the CPU does not offer gives no channels and is named in the detail; a
// refused list is the failed read "SZL 16#.... index N" with the library's
// text, a malformed one the same step with what is wrong; either fails the
// group, and the other lists are still read. Last Event Age needs the PLC's
// clock, Clock Offset both clocks (the session's). A profile's program
// checksum that the CPU's differs from, or that it gives none for, is the
// failed read "Program changed". The detail: " (" + the newest event
// (describeEvent) + ", " + its time + "; program " + checksum + "; lists not
// offered: ..." + ")", each part only when there is one. Fails only when the
// library faults.
Result<GroupResult> measurePlcDiag(const Session& session);

// The whole seconds from `from` to `to`; nothing when either names no valid
// date and time.
std::optional<int64_t> secondsBetween(const DateTime& from, const DateTime& to);

// A time stamp as the documents write dates and times: "DD.MM.YY hh:mm:ss".
std::string timestampText(const PlcTimestamp& stamp);

// The list's name in records and the trace: "SZL 16#0222 index 1".
std::string szlName(SzlExtract list);

}  // namespace velkast
