// The operating-system layer: everything Velkast needs from the platform.
// platform_posix.cpp and platform_win32.cpp implement it; CMake picks one.
// Nothing outside src/platform includes a system header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkast::platform {

// The separator between folder and file names: "\" on Windows, "/" on POSIX.
char pathSeparator();

// The file that names the PRTG installation's base path:
// "C:\Prtg_Path.Txt" on Windows, "/etc/Prtg_Path.Txt" on POSIX.
std::string pathFilePath();

// Whether a base path read from the path file can name a PRTG folder:
// on Windows it holds a ":" (a drive), on POSIX it is absolute (begins with "/").
bool namesDrive(std::string_view basePath);

// The S7 library's file name: "snap7.dll" or "libsnap7.so".
std::string libraryFileName();

// True when a regular file (not a folder) exists at the path.
bool isRegularFile(const std::string& path);

// True when a folder exists at the path.
bool isDirectory(const std::string& path);

// The lines of an 8-bit text file: CR LF or LF ends a line, a CR not followed by
// LF is dropped, a byte 1A ends the text; the last line needs no line end.
// Nothing when the file cannot be opened for reading.
std::optional<std::vector<std::string>> readTextLines(const std::string& path);

// The same line rules over bytes already in memory.
std::vector<std::string> splitTextLines(std::string_view bytes);

// A file open for writing with the C library's functions; closed when its
// owner lets go of it.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Creates the file for writing in binary, held so that other processes may
// read it but no second writer may open it; what writeOver writes replaces its
// old content. A file that another writer holds is neither opened nor touched.
// On failure an empty File and `error` says why.
File createSharedReadFile(const std::string& path, std::string& error);

// Writes `bytes` at the file's position, hands them to the system, and ends
// the file after them, so nothing of the content they replace is left (POSIX
// overwrites the old content in place; Windows emptied it at creation).
// False when any of it fails.
bool writeOver(std::FILE* file, std::string_view bytes);

struct TimeOfDay {
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

// The local time of day.
TimeOfDay localTimeOfDay();

// Blocks the calling thread for the given milliseconds.
void sleepMilliseconds(int milliseconds);

// The process's current working directory, without a final separator except
// at a root ("C:\" or "/"). Empty if the platform cannot tell.
std::string currentDirectory();

// The folder that holds the running executable, without a final separator.
std::string executableDirectory();

// Writes the bytes to standard output as they are (in binary mode on Windows,
// so that CR LF goes out as written) and flushes it; false when that fails.
bool writeStandardOutput(std::string_view bytes);

// Writes the text to standard error, as well as it can.
void writeStandardError(std::string_view text);

// A loaded shared library; nullptr when loading failed.
using LibraryHandle = void*;

// Loads `fileName` from `folder` by full path, and if that fails through the
// platform's default search, never from the current directory. On failure
// nullptr and `error` carries the file and the system's reason.
LibraryHandle loadLibrary(const std::string& folder, const std::string& fileName, std::string& error);

// The address of an exported function, or nullptr when the library lacks it.
void* findSymbol(LibraryHandle library, const char* name);

// Unloads a library that loadLibrary returned.
void freeLibrary(LibraryHandle library);

// Runs `body(context)` so that a hardware fault inside it (an access violation,
// a bus error, an illegal instruction) does not end the process: gives false
// when the body was stopped by such a fault, true when it returned normally.
// Whatever the body held when the fault hit is abandoned, not cleaned up.
bool runGuarded(void (*body)(void*), void* context);

}  // namespace velkast::platform
