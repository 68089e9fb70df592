// The trace file "Profiler.Trc" in the home folder (or the file a plugin's
// command line names): time-stamped lines and
// hex dumps, once it is open. Every line reaches the file when it is traced,
// so a reader, or a run that is killed, has every line so far.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "result.h"
#include "trace_sink.h"

namespace velkast {

class TraceLog final : public TraceSink {
 public:
  TraceLog() = default;
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;
  ~TraceLog() { close(); }

  // Creates the trace file in `homeDirectory`, emptied, and holds it open,
  // readable by others, writable by this run alone; from then on the trace
  // is on. Fails, with the path and the system's reason, when it cannot be
  // created (a missing folder, no permission, held by another run, no regular
  // file there); nothing is written anywhere then, and a file held by another
  // run is left whole.
  Result<void> open(const std::string& homeDirectory);
  // The same, for the trace file at `path` (a file the command line names).
  Result<void> openFile(const std::string& path);

  // One line "hh:mm:ss message" while the trace is on, else nothing; a CR or
  // LF in the message becomes a blank, so it never breaks its line. A line
  // that cannot be written marks the trace failed; it then writes nothing
  // more, and the run goes on: the trace never costs the document.
  void trace(std::string_view message) override;

  // The bytes as dump lines, written together in one write with one time
  // stamp; none for no bytes.
  void dumpHex(std::span<const uint8_t> bytes) override;

  // Closes the file; the trace writes nothing after it. A failure the system
  // reports then marks the trace failed.
  void close();

  // Whether the trace was opened, and whether a line of it could not be written.
  bool opened() const { return opened_; }
  bool failed() const { return failed_; }

 private:
  bool writing() const { return file_ != platform::kNoFile && !failed_; }

  platform::FileHandle file_ = platform::kNoFile;
  bool opened_ = false;
  bool failed_ = false;
};

// The message of one dump line for up to 16 bytes: "DMP ", 16 hex groups
// (blank where a byte is missing), two blanks, the shown characters.
std::string dumpLine(std::span<const uint8_t> bytes);

}  // namespace velkast
