// The PLC that a profile file names: the run's profile reader fills it
// (src/run/profile.cpp), the PLC side connects and reads by it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plc_value.h"

namespace velkast {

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
  std::optional<uint16_t> Port;            // SPS-Port...: the PLC's TCP port (1 to 65535), else the library's 102
  std::optional<int32_t> ReceiveTimeout;   // SPS-Timeout: the receive time-out in ms (100 to 20000), else the library's
};

}  // namespace velkast
