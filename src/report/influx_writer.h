// InfluxDB's line protocol, as Telegraf's exec input (data_format "influx")
// and InfluxDB's write take it: one line a run, measurement "velkast", the
// tag "plc" (the profile's description), a field a channel named by the
// channel (whole numbers and bits with the "i" suffix, REALs as plain
// decimals, texts quoted), the integer field "velkast_errors" with the number
// of error records and the string field "velkast_error_text" with their texts
// joined by "; "; no time stamp, which the writer gives. Every name and text
// escaped as the protocol has it, in UTF-8 without control characters, the
// line ended by LF. The line knows the whole run, so it is written once, at
// the end; exit code 0 whenever it was written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "report/dialect_writer.h"

namespace velkast {

std::unique_ptr<DialectWriter> makeInfluxWriter();

// What the protocol's names and texts become, each in UTF-8 with every control
// character a blank: a measurement's name with "," and " " escaped by "\";
// a tag's key or value, or a field's key, with ",", "=" and " " escaped (a
// "\" is itself, but "/" where InfluxDB would read it as an escape: at the
// end, or before one of those); a string field's value in quotes, with '"'
// and "\" escaped.
std::string influxMeasurement(std::string_view name);
std::string influxKey(std::string_view name);
std::string influxString(std::string_view text);

}  // namespace velkast
