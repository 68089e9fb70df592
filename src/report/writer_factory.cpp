#include "report/writer_factory.h"

#include "report/checkmk_writer.h"
#include "report/influx_writer.h"
#include "report/line_writer.h"
#include "report/plugin_writer.h"
#include "report/prometheus_writer.h"
#include "report/prtg_writer.h"
#include "report/zabbix_writer.h"

namespace velkast {

DialectForm formOf(Dialect dialect) {
  // The program's one switch over the dialects: a new one does not compile
  // until it is handled here.
  switch (dialect) {
    case Dialect::Prtg: return {makePrtgWriter, CommandLine::Switches};
    case Dialect::Orion: return {makeOrionWriter, CommandLine::Switches};
    case Dialect::ConText: return {makeConTextWriter, CommandLine::Switches};
    case Dialect::Nagios: return {makePluginWriter, CommandLine::Options};
    case Dialect::Zabbix: return {makeZabbixWriter, CommandLine::Options};
    case Dialect::Prometheus: return {makePrometheusWriter, CommandLine::Options, true};
    case Dialect::Influx: return {makeInfluxWriter, CommandLine::Options};
    case Dialect::Checkmk: return {makeCheckmkWriter, CommandLine::Options};
  }
  return {makePrtgWriter, CommandLine::Switches};  // no other value exists
}

}  // namespace velkast
