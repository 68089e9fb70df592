// The run's inputs, which every part may read: the dialect, the profile, the
// folders and the argument line. The run alone fills them (src/run); the
// document writer and the trace keep their own state (src/report), and the
// run owns the S7 client. This header stands below the PLC and report sides,
// so that neither includes the other for these types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plc_value.h"

namespace velkast {

// The monitor's text dialect; fixed before anything is written. Nagios is the
// dialect of the Monitoring Plugins, which Nagios, Icinga, Checkmk and
// NSClient++ run.
enum class Dialect { Prtg, Orion, ConText, Nagios };

// The PLC that a profile file names.
struct Profile {
  std::string Address;
  int32_t Rack = 0;
  int32_t Slot = 0;
  std::string PlcType;
  std::string LocalTsap;
  std::string RemoteTsap;
  uint16_t ConnectionType = 1;  // 1 PG, 2 OP, 3 S7 Basic, 0 unknown
  std::string ProfileLabel;
  std::string Description;
  std::vector<ValueLine> Values;  // the value lines, in file order
};

// What the run learns before it talks to the PLC, in this order.
struct RunState {
  std::string StartDirectory;  // the working directory at start
  std::string ArgumentLine;    // the first five arguments
  std::string HomeDirectory;   // by the installation lookup
  velkast::Dialect Dialect = velkast::Dialect::Prtg;  // by the installation lookup
  velkast::Profile Profile;                           // by the profile reader
};

}  // namespace velkast
