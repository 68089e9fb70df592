// The operating-system layer on Windows. Paths are UTF-8 inside the program;
// every call that takes or gives one goes through the wide (UTF-16) functions,
// so a folder is found by its real name whatever the ANSI code page holds.
#include "platform/platform.h"

#include "platform/platform_detail.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

namespace velkast::platform {

namespace {

// UTF-8 to UTF-16 for the system; a byte that is no UTF-8 becomes U+FFFD.
std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

// UTF-16 from the system to UTF-8.
std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
  return result;
}

// The system's text for the last error, without its line end.
std::string lastErrorText() {
  const DWORD code = ::GetLastError();
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length && text ? utf8(std::wstring_view(text, length)) : "error " + std::to_string(code);
  if (text) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

DWORD attributesOf(const std::string& path) { return ::GetFileAttributesW(wide(path).c_str()); }

}  // namespace

std::vector<std::string> commandLineArguments(int, char**) {
  // The wide command line, split as the system splits it; argv holds only
  // what the ANSI code page could show of it.
  int count = 0;
  wchar_t** const words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; words && i < count; ++i) arguments.push_back(utf8(words[i]));
  if (words) ::LocalFree(words);
  return arguments;
}

std::string pathFromText(std::string_view text) {
  // A path saved by Notepad in the PC's ANSI code page is turned into UTF-8.
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0) >
          0 ||
      text.empty())
    return std::string(text);
  const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return utf8(result);
}

char pathSeparator() { return '\\'; }

std::string pathFilePath() { return "C:\\Prtg_Path.Txt"; }

bool namesDrive(std::string_view basePath) { return basePath.find(':') != std::string_view::npos; }

bool isAbsolutePath(std::string_view path) {
  const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || path.starts_with("\\\\");
}

std::string libraryFileName() { return "snap7.dll"; }

bool isRegularFile(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool isDirectory(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

char32_t ansiCharacter(std::string_view bytes, std::size_t& length) {
  const bool lead = bytes.size() >= 2 && ::IsDBCSLeadByte(static_cast<BYTE>(bytes.front()));
  length = lead ? 2 : 1;
  wchar_t wide[2] = {};
  const int count =
      ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(length), wide, 2);
  if (count == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF)) return wide[0];
  if (count == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF)
    return 0x10000 + ((char32_t(wide[0]) - 0xD800) << 10) + (char32_t(wide[1]) - 0xDC00);
  length = 1;
  return 0xFFFD;
}

FileHandle holdStandardStreams() {
  // A handle that the process was started without is no number that a file
  // of the run could take: nothing needs holding, only telling.
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return output == nullptr || output == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(output);
}

bool readFileChunks(const std::string& path, const std::function<bool(std::string_view)>& onChunk) {
  const HANDLE file = ::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  static constexpr DWORD kChunk = 64 * 1024;
  const std::unique_ptr<char[]> chunk(new char[kChunk]);
  bool read = true;
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file, chunk.get(), kChunk, &n, nullptr)) read = false;
    if (!read || n == 0 || !onChunk(std::string_view(chunk.get(), n))) break;
  }
  ::CloseHandle(file);
  return read;
}

Result<FileHandle> createExclusiveFile(const std::string& path) {
  std::string error;
  // Never through a link (a reparse point) and never a device: such a file is
  // refused before it is opened, and once more by the handle, should one have
  // been put in its place meanwhile.
  const DWORD refused = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
  const DWORD before = attributesOf(path);
  if (before != INVALID_FILE_ATTRIBUTES && (before & refused)) {
    error = path + ": not a regular file";
    return Failure{{}, error};
  }
  // Readers may look in; a second writer's CreateFile fails with a sharing
  // violation and so never empties this file.
  const HANDLE file = ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = path + ": " + lastErrorText();
    return Failure{{}, error};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & refused)) {
    ::CloseHandle(file);
    error = path + ": not a regular file";
    return Failure{{}, error};
  }
  return reinterpret_cast<FileHandle>(file);
}

namespace {

// The run's pending file. Process-wide by its nature, as the last words are:
// they publish it when the run ends outside its steps.
struct Pending {
  HANDLE File = INVALID_HANDLE_VALUE;
  std::wstring TemporaryPath;
  std::wstring Path;
  std::string PathText;  // in UTF-8, for a failure's reason
};

Pending& pending() {
  static Pending state;
  return state;
}

}  // namespace

Result<FileHandle> createPendingFile(const std::string& path) {
  Pending& state = pending();
  if (state.File != INVALID_HANDLE_VALUE) return Failure{{}, path + ": no room for a pending file"};
  const std::string temporary = path + "." + std::to_string(::GetCurrentProcessId()) + ".tmp";
  // CREATE_NEW: never over a file (or a link) that is there.
  const HANDLE file = ::CreateFileW(wide(temporary).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure{{}, temporary + ": " + lastErrorText()};
  state.TemporaryPath = wide(temporary);
  state.Path = wide(path);
  state.PathText = path;
  state.File = file;
  return reinterpret_cast<FileHandle>(file);
}

bool closeFile(FileHandle file) { return ::CloseHandle(reinterpret_cast<HANDLE>(file)) != 0; }

void writeStandardError(std::string_view text) {
  detail::rawWrite(reinterpret_cast<FileHandle>(::GetStdHandle(STD_ERROR_HANDLE)), text.data(), text.size());
}

TimeOfDay localTimeOfDay() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return {now.wHour, now.wMinute, now.wSecond};
}

CalendarTime hostClock(bool utc) {
  SYSTEMTIME now{};
  if (utc) ::GetSystemTime(&now);
  else ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

void sleepMilliseconds(int milliseconds) { detail::pauseMilliseconds(milliseconds > 0 ? milliseconds : 0); }

std::string currentDirectory() {
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring buffer(size, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(size, buffer.data());
  buffer.resize(length < size ? length : 0);
  return utf8(buffer);
}

std::string executableDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  const std::size_t slash = buffer.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::string() : utf8(buffer.substr(0, slash));
}

Result<LibraryHandle> loadLibrary(const std::string& folder, const std::string& fileName) {
  std::string error;
  const std::string fullPath = folder + "\\" + fileName;
  if (HMODULE library = ::LoadLibraryExW(wide(fullPath).c_str(), nullptr,
                                         LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))
    return library;
  error = fullPath + ": " + lastErrorText();
  // The default search without the current directory: the application's
  // folder, System32 and the folders added to the process's DLL search.
  if (HMODULE library = ::LoadLibraryExW(wide(fileName).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) {
    return library;
  }
  error += "; " + fileName + ": " + lastErrorText();
  return Failure{{}, error};
}

void* findSymbol(LibraryHandle library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void freeLibrary(LibraryHandle library) {
  if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}

namespace {

// The jump target of the guarded call in progress on this thread, and the
// call's name. An exception handler can reach no other state; they are set
// only while runGuarded runs.
thread_local void** guardTarget = nullptr;
thread_local const char* guardedCall = nullptr;

[[noreturn]] void resumeAfterFault() { __builtin_longjmp(guardTarget, 1); }

LONG CALLBACK onFault(EXCEPTION_POINTERS* exception) {
  if (!guardTarget) return EXCEPTION_CONTINUE_SEARCH;
  switch (exception->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      break;
    default:
      return EXCEPTION_CONTINUE_SEARCH;
  }
  // Resume in ordinary code, not inside the exception dispatch, and jump from
  // there back into runGuarded; the stack stays where the fault left it.
  CONTEXT* context = exception->ContextRecord;
  context->Rsp = ((context->Rsp - 256) & ~DWORD64{15}) - 8;
  context->Rip = reinterpret_cast<DWORD64>(&resumeAfterFault);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

bool runGuarded(void (*body)(void*), void* context, const char* call) {
  // Installed once: it acts only while a guarded call runs on its thread.
  static void* const handler = ::AddVectoredExceptionHandler(1, onFault);
  (void)handler;
  void* target[5];
  void** const outer = guardTarget;
  const char* const outerCall = guardedCall;
  volatile bool returned = false;  // survives the jump back
  if (__builtin_setjmp(target) == 0) {
    guardedCall = call;
    guardTarget = target;
    body(context);
    returned = true;
  }
  guardTarget = outer;
  guardedCall = outerCall;
  return returned;
}

namespace {

// The output lock: the deadline thread and the run's one thread both write.
// Never destroyed, so that no exit-time destructor pulls it from under them.
std::timed_mutex& outputLock() {
  static std::timed_mutex* const lock = new std::timed_mutex;
  return *lock;
}

// An abort inside a library call is the library's fault; the words name it.
[[noreturn]] void speakAfterFault() {
  detail::speakLastWords(guardTarget ? Ending::LibraryFault : Ending::Fault, guardedCall);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS*) { speakAfterFault(); }

void onAbort(int) { speakAfterFault(); }

// Whether the run's end has begun, or words are being spoken: the deadline
// and the console then have nothing to say.
std::atomic<bool> deadlineDone{false};
// Set when the run must end outside its steps (the deadline passed, or the
// console asked it to end): the run's thread writes nothing more then.
std::atomic<bool> endRequested{false};

// The exit code of an end forced by the watchdog of an undelivered write.
std::atomic<int> undeliveredExitCode{1};

// Speaks the words for `why` unless the run has ended or words are spoken already.
void requestEnd(Ending why, const char* by) {
  endRequested = true;
  if (deadlineDone) return;
  detail::speakLastWords(why, by);
}

// What the console's event is called in the words.
const char* consoleEventName(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return "Ctrl+C";
    case CTRL_BREAK_EVENT: return "Ctrl+Break";
    case CTRL_CLOSE_EVENT: return "console closed";
    case CTRL_LOGOFF_EVENT: return "logoff";
    case CTRL_SHUTDOWN_EVENT: return "shutdown";
    default: return "console event";
  }
}

// The console's request to end the run, on a thread of the system's own:
// the run ends through its words, as at the deadline.
BOOL WINAPI onConsoleEvent(DWORD event) {
  requestEnd(Ending::Terminated, consoleEventName(event));
  return TRUE;  // the run's end, or the words, end the process
}

}  // namespace

void installLastResort() {
  // No error box and no crash dialog may keep the process waiting for a person.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ::SetUnhandledExceptionFilter(onUnhandledException);
  std::signal(SIGABRT, onAbort);
  outputLock();  // made here, before a console event may need it
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// When the deadline was started, and when it ends, on the steady clock.
std::atomic<std::chrono::steady_clock::time_point> deadlineStart{};
std::atomic<std::chrono::steady_clock::time_point> deadlineEnd{};

void startDeadline(int seconds) {
  outputLock();  // made here, before the thread may need it
  const auto now = std::chrono::steady_clock::now();
  deadlineStart = now;
  deadlineEnd = now + std::chrono::seconds(seconds);
  std::thread([] {
    // The end may move meanwhile: looked at again at least every 50 ms.
    for (auto now = std::chrono::steady_clock::now(); now < deadlineEnd.load(); now = std::chrono::steady_clock::now())
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadlineEnd.load() - now,
                                                                               std::chrono::milliseconds(50)));
    requestEnd(Ending::Deadline, nullptr);
  }).detach();
}

void moveDeadline(int seconds) { deadlineEnd = deadlineStart.load() + std::chrono::seconds(seconds); }

namespace detail {

bool publishPending(bool written, std::string* error) {
  Pending& state = pending();
  if (state.File == INVALID_HANDLE_VALUE) return true;
  // An open file cannot be renamed: closed first.
  const bool closed = ::CloseHandle(state.File) != 0;
  state.File = INVALID_HANDLE_VALUE;
  if (closed && written && ::MoveFileExW(state.TemporaryPath.c_str(), state.Path.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  if (error) *error = state.PathText + ": " + (written ? lastErrorText() : "not written whole");
  ::DeleteFileW(state.TemporaryPath.c_str());
  return false;
}

void lockOutput() {
  outputLock().lock();
  if (endRequested) {
    // The words are spoken now: the run's thread gives way, and writes nothing more.
    outputLock().unlock();
    for (;;) ::Sleep(INFINITE);
  }
}

void unlockOutput() { outputLock().unlock(); }

void stopDeadline() { deadlineDone = true; }

bool takeOutput(Ending ending) {
  // A fault: the lock is only tried, since the faulting thread may hold it.
  if (ending != Ending::Deadline && ending != Ending::Terminated) {
    (void)outputLock().try_lock();
    return true;
  }
  // A write of the run in progress gets the last words' time to go in: a
  // write cancelled from outside may still go in later (so it does under
  // Wine), and would then stand after the words. The lock is never given
  // back: nothing is written after the last words.
  return outputLock().try_lock_for(std::chrono::milliseconds(kLastWordsMilliseconds));
}

Written rawWrite(FileHandle file, const char* bytes, std::size_t size) {
  const HANDLE handle = reinterpret_cast<HANDLE>(file);
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    // No write is given up on Windows: the deadline waits for the one under way.
    if (!::WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0) return Written::Failed;
    bytes += written;
    size -= written;
  }
  return Written::All;
}

void writeNow(FileHandle file, const char* bytes, std::size_t size) { rawWrite(file, bytes, size); }

bool writeWithin(FileHandle file, const char* bytes, std::size_t size, int milliseconds) {
  // No wait on a pipe can be bounded here; a watchdog ends the process, with
  // the undelivered words' code, should the write not be done in time.
  static DWORD bound = 0;
  bound = static_cast<DWORD>(milliseconds);
  const HANDLE watchdog = ::CreateThread(
      nullptr, 64 * 1024,
      [](void* wait) -> DWORD {
        ::Sleep(*static_cast<DWORD*>(wait));
        ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(undeliveredExitCode.load()));
        return 0;
      },
      &bound, 0, nullptr);
  if (watchdog) ::CloseHandle(watchdog);
  return rawWrite(file, bytes, size) == Written::All;
}

void holdSignals() { deadlineDone = true; }

void setUndeliveredExitCode(int code) { undeliveredExitCode = code; }

void pauseMilliseconds(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

void endProcess(int code) {
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
  for (;;) ::Sleep(INFINITE);  // TerminateProcess does not return for the own process
}

void prepareLocalTime() {}  // GetLocalTime needs nothing readied

long localSecondOfDay() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return now.wHour * 3600L + now.wMinute * 60L + now.wSecond;
}

}  // namespace detail

}  // namespace velkast::platform
