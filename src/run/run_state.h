// The run-wide record and the shared types that every part of a run reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "plc/s7_client.h"

namespace velkast {

// The monitor's text dialect; fixed before anything is written.
enum class Dialect { Prtg, Orion, ConText };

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
};

// Everything one run knows, owned by the run and passed to every operation.
struct RunState {
  std::string StartDirectory;
  std::string ArgumentLine;
  std::string HomeDirectory;
  velkast::Dialect Dialect = velkast::Dialect::Prtg;
  velkast::Profile Profile;
  bool TraceOn = false;
  bool ErrorFlag = false;
  int32_t ChannelCount = 0;
  TS7Client Client;
  double PlcClock = 0.0;
  std::array<uint8_t, 4096> ParamBuffer{};

  // The monitor document as written so far; the run puts it on standard output.
  std::string Out;
  // The reasons behind fixed error texts, for a person at a console (standard
  // error); the monitor reads only the document.
  std::string Diagnostics;
  // The open trace file, the lines not yet written to it, and whether writing failed.
  platform::File TraceFile;
  std::string TracePending;
  bool TraceFailed = false;
};

}  // namespace velkast
