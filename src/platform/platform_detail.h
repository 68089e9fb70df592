// Inside the platform layer only: what the file shared by both platforms
// (last_words.cpp) needs from each platform's file, and what it gives them.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace velkast::platform::detail {

// Given by each platform ---------------------------------------------------------

// Writes all the bytes with the system's raw write, taking no lock; safe in a
// signal handler. False when any of it cannot be written.
bool rawWrite(FileHandle file, const char* bytes, std::size_t size);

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

// Given by last_words.cpp ---------------------------------------------------------

// Writes the last words for `ending` and ends the process with exit code 0.
// The caller has kept the run's writes out of the way (or cannot). When
// another thread is already speaking, waits for it to end the process.
[[noreturn]] void speakLastWords(Ending ending);

}  // namespace velkast::platform::detail
