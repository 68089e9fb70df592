// The trace file "Profiler.Trc" in the home folder: time-stamped lines and
// hex dumps, written only while the run's TraceOn is set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run_state.h"

namespace velkast {

// Creates the trace file in `homeDirectory`, replacing an older one, and holds
// it open, readable by others, writable by this run alone. False when it cannot
// be created (missing folder, no permission, held by another run); nothing is
// written anywhere then. The caller sets TraceOn.
bool openTrace(RunState& state, const std::string& homeDirectory);

// One line "hh:mm:ss message" while TraceOn, else nothing. Lines are held in
// the run and written out when 64 KiB are pending and at closeTrace. A write
// that fails raises std::ios_base::failure once; the trace then writes nothing more.
void trace(RunState& state, std::string_view message);

// The first `count` bytes of `block` as dump lines; none for a count of 0 or less.
void dumpHex(RunState& state, const uint8_t* block, int32_t count);

// Writes out what is buffered and closes the file. Raises std::ios_base::failure
// when the rest cannot be written.
void closeTrace(RunState& state);

// The message of one dump line for up to 16 bytes: "DMP ", 16 hex groups
// (blank where a byte is missing), two blanks, the shown characters.
std::string dumpLine(const uint8_t* bytes, std::size_t count);

}  // namespace velkast
