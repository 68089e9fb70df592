// The operating-system layer: everything Velkast needs from the platform.
// platform_posix.cpp and platform_win32.cpp implement it, CMake picks one;
// last_words.cpp is shared by both. Nothing outside src/platform includes a
// system header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace velkast::platform {

// The program's arguments, without its name, in UTF-8 (on Windows from the
// wide command line, which holds every character the ANSI argv cannot).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// A path read from a text file, as the program holds paths: in UTF-8. On
// Windows a line that is no UTF-8 is read in the ANSI code page, as Notepad
// saves it; on POSIX a path is its bytes.
std::string pathFromText(std::string_view text);

// The separator between folder and file names: "\" on Windows, "/" on POSIX.
char pathSeparator();

// The file that names the PRTG installation's base path:
// "C:\Prtg_Path.Txt" on Windows, "/etc/Prtg_Path.Txt" on POSIX.
std::string pathFilePath();

// Whether a base path read from the path file can name a PRTG folder:
// on Windows it holds a ":" (a drive), on POSIX it is absolute (begins with "/").
bool namesDrive(std::string_view basePath);

// Whether a path names its file outright, not from a current folder: on
// Windows it begins with a drive and "\" or "/" (C:\) or with "\\" (a
// share); on POSIX with "/".
bool isAbsolutePath(std::string_view path);

// The S7 library's file name: "snap7.dll" or "libsnap7.so".
std::string libraryFileName();

// True when a regular file (not a folder) exists at the path.
bool isRegularFile(const std::string& path);

// True when a folder exists at the path.
bool isDirectory(const std::string& path);

// Reads the file at the path from its start in chunks of up to 64 KiB, in
// order, and gives each to `onChunk`, until `onChunk` gives false or the file
// ends: a file of any size takes constant memory. False when the file cannot
// be opened, or a read fails part-way (the chunks before it have been given).
bool readFileChunks(const std::string& path, const std::function<bool(std::string_view)>& onChunk);

// The character that the PC's ANSI code page gives the bytes at the start of
// `bytes` (not empty), and in `length` how many bytes it took: Windows-1252 on
// POSIX, one byte; on Windows the system's ANSI code page, one byte or two.
// U+FFFD when the code page has no character for them.
char32_t ansiCharacter(std::string_view bytes, std::size_t& length);

// An open file of the system's own: a descriptor on POSIX, a HANDLE on Windows.
// Nothing buffers what is written to it.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// The process's standard output (binary on Windows: CR LF goes out as
// written), held: standard input, output and error that the process was
// started without are first opened on the null device, so that no file the
// run opens takes their place. kNoFile when standard output was closed at the
// start, so that every write to it fails. Called before any file is opened.
FileHandle holdStandardStreams();

// Creates the file afresh, emptied, for writing: others may open it to read
// and see what is written so far, but no second writer may open it. A file
// that another writer holds is neither opened nor emptied; a symbolic link, a
// FIFO or a device in its place is never opened through, and never waited on.
// Fails with the path and the system's words as the reason; the text is the
// caller's to give.
Result<FileHandle> createExclusiveFile(const std::string& path);

// Writes all the bytes with the system's own write, at once, under the
// process's output lock, so that no write of the run comes after the
// process's last words (below). False when any of it cannot be written, also
// when the run's deadline passes while the file does not take it (a reader
// that stopped reading): the write is given up then.
bool writeFile(FileHandle file, std::string_view bytes);

// Closes the file; false when the system reports a failure.
bool closeFile(FileHandle file);

// Creates the run's pending file: a new, empty file for writing beside
// `path`, in its folder (`path` + "." + the process id + ".tmp"), never
// through a link and never over a file that exists; `path` itself is not
// touched until the file is published. Should the process end outside the
// run's steps, its last words are written to the file and it is published
// then. One pending file a process. Fails with the path and the system's
// words as the reason; the text is the caller's to give.
Result<FileHandle> createPendingFile(const std::string& path);

// Closes the pending file and puts it in place of its path at once (a rename
// within the folder): a reader of the path finds the file before or the one
// written, never part of one. Not `written` whole: the pending file is
// removed and the path left as it was. On failure the pending file is
// removed, with the path and the system's words as the reason.
Result<void> publishPendingFile(bool written);

// Writes to standard error, as well as it can; given up, as writeFile is,
// when the deadline passes while standard error does not take it.
void writeStandardError(std::string_view text);

struct TimeOfDay {
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

// The local time of day.
TimeOfDay localTimeOfDay();

// A date and time of the host's clock, to the second.
struct CalendarTime {
  int Year = 1970;  // four digits
  int Month = 1;    // 1 to 12
  int Day = 1;      // 1 to 31
  int Hour = 0, Minute = 0, Second = 0;
};

// The host's clock now: its local time, or UTC when `utc`.
CalendarTime hostClock(bool utc);

// Blocks the calling thread for the given milliseconds.
void sleepMilliseconds(int milliseconds);

// The process's current working directory, without a final separator except
// at a root ("C:\" or "/"). Empty if the platform cannot tell.
std::string currentDirectory();

// The folder that holds the running executable, without a final separator.
std::string executableDirectory();

// A loaded shared library; nullptr when loading failed.
using LibraryHandle = void*;

// Loads `fileName` from `folder` by full path, and if that fails through the
// platform's default search, never from the current directory. Fails with
// each file tried and the system's words as the reason; the text is the
// caller's to give.
Result<LibraryHandle> loadLibrary(const std::string& folder, const std::string& fileName);

// The address of an exported function, or nullptr when the library lacks it.
void* findSymbol(LibraryHandle library, const char* name);

// Unloads a library that loadLibrary returned.
void freeLibrary(LibraryHandle library);

// Runs `body(context)`, a call into the library named `call` (a text that
// lives as long as the process), so that a hardware fault inside it (an
// access violation, a bus error, an illegal instruction, a division by zero)
// does not end the process: gives false when the body was stopped by such a
// fault, true when it returned. Whatever the body held when the fault hit is
// abandoned, not cleaned up. An abort while it runs (the C library that found
// its heap broken) is not resumed: the process ends with the LibraryFault
// words, which name `call`.
bool runGuarded(void (*body)(void*), void* context, const char* call);

// --- Last words ----------------------------------------------------------------
// When the process must end outside the run's own steps (a fault, the run's
// deadline, or the monitor that ends it), it writes its last words with the
// system's raw write: the rest of the monitor document, and a closing line in
// the trace. The words get kLastWordsMilliseconds to reach standard output; a
// reader that takes nothing in that time gets no more. The process then ends
// with the words' exit code, or with their undelivered code when the document
// did not reach standard output whole.

inline constexpr int kLastWordsMilliseconds = 2000;

// Where the monitor document stands; the last words depend on it.
enum class DocumentPhase { NotStarted, Open, Complete };

// Why the process ends outside the run's steps: a fault that no guard caught;
// the run's deadline; an abort while a call into the library ran; the monitor
// that ends the run (POSIX SIGTERM, SIGINT, SIGHUP; on Windows a console's
// Ctrl+C, Ctrl+Break, close, logoff or shutdown).
enum class Ending { Fault, Deadline, LibraryFault, Terminated };

// Where in the texts of the words the cause's name goes: the library call
// (LibraryFault), or what ended the run ("SIGTERM", Terminated).
inline constexpr std::string_view kCallPlaceholder = "{call}";
// The most bytes of the cause's name that take the placeholder's place.
inline constexpr std::size_t kMostCallNameBytes = 64;

// What the process writes for one ending, and how it ends then.
struct LastWordsText {
  std::string_view IfNotStarted;  // before the document has begun
  std::string_view IfOpen;        // while it is open (nothing once it is complete)
  std::string_view TraceMessage;  // time-stamped, to the trace while one is open
  // Where the placeholder that the cause's name takes stands in IfNotStarted
  // and in IfOpen; npos: nowhere. (The documents may hold the run's own data,
  // which may hold the placeholder's characters too: those stay as they are.)
  std::size_t CallIfNotStarted = std::string_view::npos;
  std::size_t CallIfOpen = std::string_view::npos;
  int ExitCode = 0;               // when the document reached standard output whole
  int UndeliveredExitCode = 1;    // when it did not
};

// The most bytes a text of the last words keeps: room for the longest
// document a dialect ends with, a plugin's whole output (at most 8000 bytes)
// or a held document with what the run read before.
inline constexpr std::size_t kMostLastWordsBytes = 8192;

// Sets the words for `ending`, to `output`. The placeholder where the words
// say (in the trace message, its first) stands for the cause's name. Texts
// longer than kMostLastWordsBytes are cut (the run never sets longer ones).
void setLastWords(Ending ending, FileHandle output, const LastWordsText& words);

// Writes document bytes to `file`, as writeFile does, and in the same step
// records the phase the document is in after them and whether it failed.
// `exitCode`: the code the process ends with should last words come once
// the document is complete (they then write nothing).
bool writeDocument(FileHandle file, std::string_view bytes, DocumentPhase after, int exitCode = 0);

// The open trace that the last words close, or kNoFile once it is closed.
void setLastWordsTrace(FileHandle trace);

// The last line of defence, for the whole process: a fault outside the guarded
// calls (POSIX SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT; on Windows an
// unhandled exception or an abort) ends the process with the Fault words;
// Windows shows no error box. The monitor's request to end the run (POSIX
// SIGTERM, SIGINT, SIGHUP; a console control event on Windows) ends it with
// the Terminated words, as the deadline does: a write it finds under way is
// given up, or, once partly taken, finished within the words' time. SIGPIPE
// and SIGXFSZ are ignored, so a closed pipe or a file-size limit becomes a
// failed write.
void installLastResort();

// Starts the run's deadline: after `seconds` the run's write in progress, if
// its file does not take it, is given up (one its file took in part is
// finished within the words' time, or given up then), and the process ends
// with the Deadline words, whatever the run is doing then.
void startDeadline(int seconds);

// Moves the deadline to `seconds` after startDeadline was called (a bound
// already passed ends the run at once, with the Deadline words).
void moveDeadline(int seconds);

// Ends the process with `exitCode` once the run is done: no last words come
// after it, and the deadline is off. Words being spoken meanwhile end the
// process themselves.
[[noreturn]] void endRun(int exitCode);

}  // namespace velkast::platform
