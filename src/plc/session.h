// What every measurement group reads from and writes to.
#pragma once

#include <cstdint>
#include <optional>

#include "plc/connection.h"
#include "plc/s7_client.h"
#include "profile.h"
#include "readings.h"
#include "trace_sink.h"

namespace velkast {

struct Session {
  TS7Client& Client;                // connected
  TraceSink& Trace;                 // each step's line, as it happens
  const ReadingSink& Out;           // each reading, as its request returns
  const Connection& Link;           // what the connection attempt gave
  const velkast::Profile& Profile;  // the PLC's profile, with its value lines
  int32_t ChannelRoom = 0;          // the channels the run may still show
  int32_t MostChannels = 0;         // the most channels the run's monitor takes
  std::optional<DateTime> Clock;    // the PLC's clock as the run read it; none for a LOGO!
};

}  // namespace velkast
