// Zabbix's dialect, for agent 2's UserParameter or an external check: one
// JSON object (RFC 8259) on one line, in UTF-8, ended by LF:
//   {"plc":"Press 3","address":"10.0.0.5","ok":true,
//    "channels":[{"name":"Tank level","value":21.5,"unit":"%","limits":{"maxWarning":90}}],
//    "errors":[]}
// "ok" is true when the run wrote no error record; a channel's value is a
// JSON number (a bit 0 or 1), a text value a JSON string; "limits" holds the
// value line's limits that are given (minError, minWarning, maxWarning,
// maxError) and is left out without any; "reason" follows an early error.
// Nothing goes to standard error: an external check takes it as the value.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "report/dialect_writer.h"

namespace velkast {

std::unique_ptr<DialectWriter> makeZabbixWriter();

// A text as a JSON string, quotes included: UTF-8 (bytes that are no UTF-8
// read in the PC's ANSI code page), `"` and `\` escaped, each control
// character below U+0020 as \n, \r, \t or \u00XX.
std::string jsonString(std::string_view text);

}  // namespace velkast
