// The trace file "Profiler.Trc" in the home folder: time-stamped lines and
// hex dumps, written only while the run's TraceOn is set. Every line reaches
// the file when it is traced, so a reader, or a run that is killed, has every
// line so far.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run_state.h"

namespace velkast {

// Creates the trace file in `homeDirectory`, emptied, and holds it open,
// readable by others, writable by this run alone. False when it cannot be
// created (missing folder, no permission, held by another run); nothing is
// written anywhere then, and a file held by another run is left whole. The
// caller sets TraceOn.
bool openTrace(RunState& state, const std::string& homeDirectory);

// One line "hh:mm:ss message" while TraceOn, else nothing. A line that cannot
// be written sets TraceFailed; the trace then writes nothing more, and the run
// goes on: the trace never costs the document.
void trace(RunState& state, std::string_view message);

// The first `count` bytes of `block` as dump lines, written together when the
// dump is traced; none for a count of 0 or less.
void dumpHex(RunState& state, const uint8_t* block, int32_t count);

// Closes the file. TraceFailed is set when the system reports a failure.
void closeTrace(RunState& state);

// The message of one dump line for up to 16 bytes: "DMP ", 16 hex groups
// (blank where a byte is missing), two blanks, the shown characters.
std::string dumpLine(const uint8_t* bytes, std::size_t count);

}  // namespace velkast
