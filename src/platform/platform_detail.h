// Inside the platform layer only: what the file shared by both platforms
// (last_words.cpp) needs from each platform's file, and what it gives them.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace velkast::platform::detail {

// Given by each platform ---------------------------------------------------------

// How a write of the run ended.
enum class Written {
  All,      // every byte
  GivenUp,  // none: the deadline passed while the file did not take them
  Failed,   // not all: the file refused them, or took part and then not the rest in time
};

// Writes all the bytes with the system's raw write, taking no lock; safe in
// a signal handler. A write that the deadline finds under way is finished
// within the last words' time, so that no record is left cut in two.
Written rawWrite(FileHandle file, const char* bytes, std::size_t size);

// Writes all the bytes with the system's raw write, whatever the run's end:
// for a file, which takes them at once (the trace); safe in a signal handler.
void writeNow(FileHandle file, const char* bytes, std::size_t size);

// Writes all the bytes, waiting at most `milliseconds` in all for the file to
// take them (the last words' bound); safe in a signal handler. False when any
// of it cannot be written in that time.
bool writeWithin(FileHandle file, const char* bytes, std::size_t size, int milliseconds);

// Keeps every signal away from the calling thread from now on, so that
// nothing interrupts the last words (POSIX; nothing to do on Windows).
void holdSignals();

// The exit code of a run whose document did not reach standard output, for
// an end that the platform forces when a write cannot be bounded otherwise.
void setUndeliveredExitCode(int code);

// Blocks the calling thread; safe in a signal handler.
void pauseMilliseconds(int milliseconds);

// Ends the process at once with `code`, running nothing more of the program's.
[[noreturn]] void endProcess(int code);

// Readies localSecondOfDay, once a trace is open that the last words may stamp.
void prepareLocalTime();

// The local time of day now, in seconds since midnight; safe in a signal handler.
long localSecondOfDay();

// The output lock, held around every write of the run and every change of the
// last words, so that the deadline never speaks inside one of them.
void lockOutput();
void unlockOutput();

// Turns the deadline off, with the output lock held: the run has ended.
void stopDeadline();

// Keeps the run's writes out of the way of the last words for `ending`,
// once their trace line is written: true when standard output is theirs,
// false when a write of the run is stuck on it (the words then go to the
// trace alone, since two writes at once would cut each other's records).
bool takeOutput(Ending ending);

// Closes the pending file (createPendingFile) and renames it to its path, or
// removes it when that fails or it is not `written`; nothing without one. The system's words of a
// failure in `error` when it is given. Safe in a signal handler without `error`.
bool publishPending(bool written, std::string* error);

// Given by last_words.cpp ---------------------------------------------------------

// Writes the last words for `ending` (naming `call`, the library call in
// progress or what ended the run, where the words say which) and ends the process. When another
// thread is already speaking, waits for it to end the process, for a bounded
// time.
[[noreturn]] void speakLastWords(Ending ending, const char* call);

// Notes that the run's end has begun (endRun): no last words are spoken after it.
// False when words are being spoken already; they end the process.
bool closeLastWords();

}  // namespace velkast::platform::detail
