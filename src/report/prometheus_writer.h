// Prometheus' dialect, for node_exporter's textfile collector (windows_exporter's
// on Windows): the text exposition format, in UTF-8, each line ended by LF.
// Every family has its "# HELP" and "# TYPE" lines and its samples together;
// every sample has the label plc (the profile's description, else its address):
//   velkast_up             1 when the PLC was reached (a reading came from it), else 0
//   velkast_value          a channel's number, label channel (a bit 0 or 1)
//   velkast_value_seconds  a channel's time, in seconds, label channel
//   velkast_text_info      1, a text channel's value in the label value
//   velkast_errors         the number of error records
//   velkast_error_info     1 for each error text, in the label error (a text twice is one sample)
// A family without samples is left out, but for velkast_up and velkast_errors.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "report/dialect_writer.h"

namespace velkast {

std::unique_ptr<DialectWriter> makePrometheusWriter();

// A text as a label value, quotes included: UTF-8 (bytes that are no UTF-8
// read in the PC's ANSI code page), `\`, `"` and LF escaped as the format
// says, every other control character a blank.
std::string labelValue(std::string_view text);

}  // namespace velkast
