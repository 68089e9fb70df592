// The monitor dialects a run may write, and the marker file by which an
// installation folder declares each.
#pragma once

#include <string_view>

namespace velkast {

// The monitor's text dialect; chosen once, before anything is written.
// Nagios is the dialect of the Monitoring Plugins, which Nagios, Icinga,
// Checkmk and NSClient++ run; Zabbix is agent 2's JSON, Prometheus the
// textfile collector's exposition format, Influx InfluxDB's line protocol
// (Telegraf's exec input, or a write to InfluxDB), Checkmk the Checkmk
// agent's local check.
enum class Dialect { Prtg, Orion, ConText, Nagios, Zabbix, Prometheus, Influx, Checkmk };

// The empty file by which a folder declares its dialect.
struct DialectMarker {
  std::string_view File;
  velkast::Dialect Dialect;
};

// Every dialect's marker, in the order that decides when a folder holds several.
inline constexpr DialectMarker kDialectMarkers[] = {
    {"Velkast.Prtg", Dialect::Prtg},
    {"Velkast.Orion", Dialect::Orion},
    {"Velkast.ConText", Dialect::ConText},
    {"Velkast.Nagios", Dialect::Nagios},
    {"Velkast.Zabbix", Dialect::Zabbix},
    {"Velkast.Prometheus", Dialect::Prometheus},
    {"Velkast.Influx", Dialect::Influx},
    {"Velkast.Checkmk", Dialect::Checkmk},
};

// The dialect of a run whose start folder declares none, and whose marker
// the path file's custom-sensor folders are searched for: PRTG's.
inline constexpr DialectMarker kDefaultDialect = kDialectMarkers[0];

}  // namespace velkast
