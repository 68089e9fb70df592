// The run-wide record and the shared types that every part of a run reads.
// It sits above the three subsystems, so that none of them includes another's
// header for it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace velkast {

class TS7Client;  // plc/s7_client.h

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
  RunState();
  ~RunState();  // here, where the client's type is known
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // The run (src/run) ---------------------------------------------------------
  std::string StartDirectory;  // set at start: the working directory
  std::string ArgumentLine;    // set at start: the first five arguments
  std::string HomeDirectory;   // set by findInstallation
  velkast::Dialect Dialect = velkast::Dialect::Prtg;  // set by findInstallation
  velkast::Profile Profile;                           // filled by readProfile
  std::string Diagnostics;  // reasons behind fixed error texts, for standard error; any part adds to it

  // The PLC (src/plc) ---------------------------------------------------------
  std::unique_ptr<TS7Client> Client;        // made by the run before the header, released at its end
  double PlcClock = 0.0;                    // the PLC clock, once read by the run
  int64_t ConnectMilliseconds = 0;          // how long the connection's successful attempt took; by connectPlc
  std::array<uint8_t, 4096> ParamBuffer{};  // written by every reportClientParam

  // The document (src/report/monitor_output), line by line on Output ------------
  platform::FileHandle Output = platform::kNoFile;  // standard output; set by the run (tests set a file)
  platform::DocumentPhase Document = platform::DocumentPhase::NotStarted;  // moved on by writeHeader and the ends
  bool ErrorFlag = false;    // set by every error record; cleared by the run once connected
  int32_t ChannelCount = 0;  // raised by every writeChannel
  bool OutputFailed = false;  // set by the first line that cannot be written; nothing more is written then

  // The trace (src/report/trace_log) --------------------------------------------
  bool TraceOn = false;  // set by the run once openTrace succeeded
  platform::FileHandle TraceFile = platform::kNoFile;  // opened by openTrace, closed by closeTrace
  bool TraceFailed = false;  // set by the first line that cannot be written; nothing more is traced then
};

}  // namespace velkast
