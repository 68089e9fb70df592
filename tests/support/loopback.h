// The one table of loopback addresses that the tests and tools listen on.
//
// Each build's test suite owns a block 127.0.B.0/24 (B from the build's
// VELKAST_TEST_NET, "127.0.B"), so that the suites of several builds, run side
// by side, never meet on one address:
//   127.0.1.*  the linux preset      127.0.2.*  linux-asan      127.0.3.*  windows
//   127.0.4.*  the fuzz targets' own peers, if any
//   127.0.9.*  scripts/differential
// Within a block, the last number says what listens there:
//   .2         the suite's simulated PLC (the plcsim fixture of tests/CMakeLists.txt)
//   .9         the load test's PLC for runs in a row
//   .10 - .59  the load test's fifty PLCs at once
//   .60 - .99  fault peers, one per fault mode (kFirstFaultPeer + the mode's index),
//              and .77 the trickle test's own; the answer faults from .78 on:
//              .78 late-values, .79 late-cp-info, .80 wrong-reference, .81 wrong-function,
//              .82 wrong-group, .83 wrong-subfunction, .84 wrong-szl, .85 read-refused,
//              .86 short-item, .87 long-item, .88 item-code-0, .89 bit-as-bytes
//   .100-.119  peers of the program tests that need one of their own:
//              .100 silent peer and ICMP, .101 plcsim in STOP, .102 plcsim granting a PDU of 240,
//              .103-.104 the Nagios consumer test's PLCs in RUN and STOP, .105 plcsim in STOP
//              for the plugin tests, .106 plcsim on another port, .107 a silent peer for the
//              profile's time-out, .108 plcsim granting a PDU of 240 for the wide values,
//              .109 plcsim in STOP for the Influx and Checkmk tests, .110-.111 status faults,
//              .112 a values fault, .113-.114 the Influx consumer test's PLC and InfluxDB,
//              .115 plcsim in STOP for the data dialects' tests, .116-.117 the Zabbix
//              consumer test's PLCs in RUN (and its agent) and STOP, .118 the Prometheus
//              consumer test's PLC, node_exporter and Prometheus, .119 a late-values fault
//              peer for the held dialects' deadline test
//   .250       no PLC: nothing listens there
// The scripts keep to 127.0.0.*, outside every block:
//   127.0.0.1  scripts/demo          127.0.0.8  bench/run
#pragma once

#include <string>

namespace velkast::testing::loopback {

constexpr int kPlcSim = 2;
constexpr int kRowPlc = 9;
constexpr int kFirstLoadPlc = 10;
constexpr int kLoadPlcs = 50;
constexpr int kFirstFaultPeer = 60;
constexpr int kLastFaultPeer = 99;
constexpr int kFirstOwnPeer = 100;
constexpr int kLastOwnPeer = 119;
constexpr int kNoPlc = 250;

// The address of `host` (one of the numbers above) in the block `net` ("127.0.B").
inline std::string address(const std::string& net, int host) { return net + "." + std::to_string(host); }

}  // namespace velkast::testing::loopback
