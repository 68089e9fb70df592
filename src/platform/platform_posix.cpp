// The operating-system layer on Linux and other POSIX systems.
#include "platform/platform.h"

#include "platform/platform_detail.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>

namespace velkast::platform {

char pathSeparator() { return '/'; }

std::string pathFilePath() { return "/etc/Prtg_Path.Txt"; }

bool namesDrive(std::string_view basePath) { return !basePath.empty() && basePath.front() == '/'; }

bool isAbsolutePath(std::string_view path) { return path.starts_with('/'); }

std::string libraryFileName() { return "libsnap7.so"; }

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

char32_t ansiCharacter(std::string_view bytes, std::size_t& length) {
  // Windows-1252: Latin-1 but for 80 to 9F. The five bytes it leaves free keep
  // their own code points, as Windows reads them.
  static constexpr char16_t k80To9F[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  length = 1;
  const unsigned char byte = static_cast<unsigned char>(bytes.front());
  return byte >= 0x80 && byte <= 0x9F ? k80To9F[byte - 0x80] : byte;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// A file name on POSIX is its bytes, whatever they encode.
std::string pathFromText(std::string_view text) { return std::string(text); }

FileHandle holdStandardStreams() {
  bool outputClosed = false;
  for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(standard, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, which the null device now holds.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != standard) {
      ::dup2(null, standard);
      ::close(null);
    }
    if (standard == STDOUT_FILENO) outputClosed = true;
  }
  return outputClosed ? kNoFile : STDOUT_FILENO;
}

bool readFileChunks(const std::string& path, const std::function<bool(std::string_view)>& onChunk) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  static constexpr std::size_t kChunk = 64 * 1024;
  const std::unique_ptr<char[]> chunk(new char[kChunk]);
  bool read = true;
  for (;;) {
    const ssize_t n = ::read(fd, chunk.get(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read = false;
    if (n <= 0 || !onChunk(std::string_view(chunk.get(), static_cast<std::size_t>(n)))) break;
  }
  ::close(fd);
  return read;
}

Result<FileHandle> createExclusiveFile(const std::string& path) {
  std::string error;
  // Never through a symbolic link, and never a FIFO or a device: opened
  // without following a link and without waiting for a reader, and then only
  // a regular file is taken. Open without emptying and lock first: a file
  // that another writer holds is left whole. Only then empty it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return Failure{{}, error};
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = path + ": not a regular file";
    ::close(fd);
    return Failure{{}, error};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = path + ": in use by another writer (" + std::strerror(errno) + ")";
    ::close(fd);
    return Failure{{}, error};
  }
  if (::ftruncate(fd, 0) != 0) {
    error = path + ": cannot be emptied (" + std::strerror(errno) + ")";
    ::close(fd);
    return Failure{{}, error};
  }
#ifdef FALLOC_FL_KEEP_SIZE
  // Blocks for the lines to come, reserved now: ext4 forces a file that was
  // emptied and then written out to the disk when it is closed, unless its
  // blocks were allocated before. Where the file system cannot, nothing is lost.
  ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 16 * 1024);
#endif
  return fd;
}

namespace {

// The run's pending file. Process-wide by its nature, as the last words are:
// they publish it from a signal handler.
struct Pending {
  int File = -1;
  char TemporaryPath[4096] = {};
  char Path[4096] = {};
};

Pending& pending() {
  static Pending state;
  return state;
}

}  // namespace

Result<FileHandle> createPendingFile(const std::string& path) {
  Pending& state = pending();
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  if (state.File >= 0 || temporary.size() >= sizeof state.TemporaryPath)
    return Failure{{}, path + ": no room for a pending file"};
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Failure{{}, temporary + ": " + std::strerror(errno)};
  std::memcpy(state.TemporaryPath, temporary.c_str(), temporary.size() + 1);
  std::memcpy(state.Path, path.c_str(), path.size() + 1);
  state.File = fd;
  return fd;
}

bool closeFile(FileHandle file) { return ::close(static_cast<int>(file)) == 0; }

void writeStandardError(std::string_view text) {
  detail::rawWrite(STDERR_FILENO, text.data(), text.size());
}

TimeOfDay localTimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

CalendarTime hostClock(bool utc) {
  const std::time_t now = std::time(nullptr);
  std::tm time{};
  if (utc) ::gmtime_r(&now, &time);
  else ::localtime_r(&now, &time);
  return {time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec};
}

void sleepMilliseconds(int milliseconds) { detail::pauseMilliseconds(milliseconds > 0 ? milliseconds : 0); }

std::string currentDirectory() {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

std::string executableDirectory() {
  std::string buffer(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0) return {};
  buffer.resize(static_cast<std::size_t>(length));
  const std::size_t slash = buffer.rfind('/');
  return slash == 0 ? "/" : buffer.substr(0, slash);
}

Result<LibraryHandle> loadLibrary(const std::string& folder, const std::string& fileName) {
  std::string error;
  const std::string fullPath = folder + "/" + fileName;
  if (void* library = ::dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
  const char* reason = ::dlerror();
  error = fullPath + ": " + (reason ? reason : "cannot be loaded");
  // The default search: LD_LIBRARY_PATH, the cache, the system folders; a name
  // without a slash is never looked up in the current directory.
  if (void* library = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    return library;
  }
  reason = ::dlerror();
  error += "; " + fileName + ": " + (reason ? reason : "cannot be loaded");
  return Failure{{}, error};
}

void* findSymbol(LibraryHandle library, const char* name) { return ::dlsym(library, name); }

void freeLibrary(LibraryHandle library) {
  if (library) ::dlclose(library);
}

namespace {

// The jump target of the guarded call in progress on this thread, and the
// call's name. A signal handler can reach no other state; they are set only
// while runGuarded runs.
thread_local sigjmp_buf* guardTarget = nullptr;
thread_local const char* guardedCall = nullptr;

// Whether a fault outside the guarded calls ends the run with its last words
// (installLastResort) or as the system would end it. Process-wide, as signal
// dispositions are.
std::atomic<bool> lastResort{false};

// The local time's offset from UTC, in seconds, for the signal-safe time stamp.
std::atomic<long> utcOffset{0};

constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void onFault(int signal) {
  // An abort means the C library found its own state broken: nothing more of
  // the run may be trusted, so it is never resumed. Inside a library call it
  // is the library's fault, and the words name the call.
  if (guardTarget && signal != SIGABRT) siglongjmp(*guardTarget, 1);
  if (lastResort) detail::speakLastWords(guardTarget ? Ending::LibraryFault : Ending::Fault, guardedCall);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The fault signals, the deadline's and the monitor's: while one handler
// speaks, the others wait, so that no handler ever interrupts another.
sigset_t lastWordsSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int fault : kFaults) sigaddset(&signals, fault);
  for (const int termination : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, termination);
  sigaddset(&signals, SIGALRM);
  return signals;
}

// Installs the fault handler once, on a stack of its own so that even a stack
// overflow reaches it.
void installFaultHandler() {
  static const bool installed = [] {
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction handler {};
    handler.sa_handler = onFault;
    // The deadline and the monitor's end wait while a fault is handled. The
    // fault signals themselves are not deferred: after a jump out of the
    // handler the signal is not left blocked, and a fault inside the handler
    // ends the process.
    sigemptyset(&handler.sa_mask);
    for (const int deferred : {SIGALRM, SIGTERM, SIGINT, SIGHUP}) sigaddset(&handler.sa_mask, deferred);
    handler.sa_flags = SA_NODEFER | SA_ONSTACK;
    for (const int fault : kFaults) ::sigaction(fault, &handler, nullptr);
    return true;
  }();
  (void)installed;
}

// Milliseconds on the monotonic clock; safe in a signal handler.
long long monotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Set while the run writes, or changes its last words; an end that falls
// inside such a step (the deadline, or the monitor that ends the run)
// interrupts a write its file does not take, and speaks at the step's end.
// The run has one thread, so the signal interrupts it between two of its
// instructions or inside a system call.
std::atomic<bool> writing{false};
// Once the run must end outside its steps: why, and what ended it.
std::atomic<bool> endRequested{false};
std::atomic<Ending> requestedEnding{Ending::Deadline};
std::atomic<const char*> requestedBy{nullptr};
// When the last words must be out, on the monotonic clock, once the end is
// requested. A record that the end cut is finished within that time too.
std::atomic<long long> wordsEnd{0};

// Whether the run must end: no write may block from then on.
bool ending() { return endRequested; }

// The first request to end fixes why the run ends, and arms the timer once
// more for the end of the words' time: a write that blocks in a way poll
// cannot foresee is interrupted then.
void requestEnd(Ending why, const char* by) {
  if (!endRequested) {
    requestedEnding = why;
    requestedBy = by;
    wordsEnd = monotonicMilliseconds() + kLastWordsMilliseconds;
    endRequested = true;
    itimerval backstop{};
    backstop.it_value.tv_sec = kLastWordsMilliseconds / 1000;
    backstop.it_value.tv_usec = kLastWordsMilliseconds % 1000 * 1000 + 100000;
    ::setitimer(ITIMER_REAL, &backstop, nullptr);
  }
  if (writing) return;
  detail::speakLastWords(requestedEnding, requestedBy);
}

void onDeadline(int) { requestEnd(Ending::Deadline, nullptr); }

void onTermination(int signal) {
  requestEnd(Ending::Terminated, signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP");
}

constexpr int kTerminations[] = {SIGTERM, SIGINT, SIGHUP};

void captureUtcOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  utcOffset = local.tm_gmtoff;
}

}  // namespace

bool runGuarded(void (*body)(void*), void* context, const char* call) {
  installFaultHandler();
  sigjmp_buf target;
  sigjmp_buf* const outer = guardTarget;
  const char* const outerCall = guardedCall;
  volatile bool returned = false;  // survives the jump back
  // The signal mask need not be saved: the handler leaves it as it found it.
  if (sigsetjmp(target, 0) == 0) {
    guardedCall = call;
    guardTarget = &target;
    body(context);
    returned = true;
  }
  guardTarget = outer;
  guardedCall = outerCall;
  return returned;
}

namespace {

// Not restarted: a write that its file does not take returns, and is given up.
void installEndHandler(int signal, void (*onSignal)(int)) {
  struct sigaction handler {};
  handler.sa_handler = onSignal;
  handler.sa_mask = lastWordsSignals();
  handler.sa_flags = 0;
  ::sigaction(signal, &handler, nullptr);
}

}  // namespace

void installLastResort() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  installFaultHandler();
  // The deadline's handler too, ahead of the deadline: the backstop of an end
  // that the monitor asked for comes by the same timer.
  installEndHandler(SIGALRM, onDeadline);
  for (const int termination : kTerminations) installEndHandler(termination, onTermination);
  lastResort = true;
}

namespace {

// When the deadline was started, on the monotonic clock, in milliseconds.
std::atomic<long long> deadlineStart{0};

}  // namespace

void startDeadline(int seconds) {
  deadlineStart = monotonicMilliseconds();
  installEndHandler(SIGALRM, onDeadline);
  if (!endRequested) ::alarm(static_cast<unsigned>(seconds));
}

void moveDeadline(int seconds) {
  if (endRequested) return;
  // At least a millisecond: a zero timer would be no timer.
  const long long left = std::max(1LL, deadlineStart + seconds * 1000LL - monotonicMilliseconds());
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(left / 1000);
  timer.it_value.tv_usec = static_cast<suseconds_t>(left % 1000 * 1000);
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

namespace detail {

bool publishPending(bool written, std::string* error) {
  Pending& state = pending();
  if (state.File < 0) return true;
  const bool closed = ::close(state.File) == 0;
  state.File = -1;
  if (closed && written && ::rename(state.TemporaryPath, state.Path) == 0) return true;
  if (error) *error = std::string(state.Path) + ": " + (written ? std::strerror(errno) : "not written whole");
  ::unlink(state.TemporaryPath);
  return false;
}

void lockOutput() {
  writing = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void unlockOutput() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  writing = false;
  if (endRequested) speakLastWords(requestedEnding, requestedBy);
}

// The run has one thread, and a signal handler speaks on it: none of its
// writes is under way but the one the deadline gave up.
bool takeOutput(Ending) { return true; }

void stopDeadline() {
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::signal(SIGALRM, SIG_IGN);
  for (const int termination : kTerminations) ::signal(termination, SIG_IGN);
}

void setUndeliveredExitCode(int) {}  // every write is bounded here without forcing an end

Written rawWrite(FileHandle file, const char* bytes, std::size_t size) {
  const char* const start = bytes;
  while (size > 0) {
    // Once the run must end, no write blocks: bytes the file took in part
    // are finished within the words' time, and bytes not begun are given
    // up. The end may have come before this write, or interrupted it after
    // a part (the write then gives the count of that part).
    if (ending()) {
      if (bytes == start) return Written::GivenUp;
      return writeWithin(file, bytes, size, kLastWordsMilliseconds) ? Written::All : Written::Failed;
    }
    const ssize_t written = ::write(static_cast<int>(file), bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Written::Failed;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return Written::All;
}

void writeNow(FileHandle file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(static_cast<int>(file), bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

bool writeWithin(FileHandle file, const char* bytes, std::size_t size, int milliseconds) {
  long long end = monotonicMilliseconds() + milliseconds;
  if (ending()) end = std::min<long long>(end, wordsEnd);  // the end's time is the bound
  while (size > 0) {
    // A pipe that polls writable takes at least a page at once without blocking.
    pollfd ready{static_cast<int>(file), POLLOUT, 0};
    const long long left = end - monotonicMilliseconds();
    if (left <= 0) return false;
    const int polled = ::poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & (POLLERR | POLLNVAL))) return false;
    const ssize_t written = ::write(static_cast<int>(file), bytes, std::min<std::size_t>(size, 4096));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

void holdSignals() {
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

void pauseMilliseconds(int milliseconds) {
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void endProcess(int code) { ::_exit(code); }

// The local time's offset is read here, in ordinary code, for the signal-safe
// stamp: a run without a trace never reads the time zone.
void prepareLocalTime() { captureUtcOffset(); }

long localSecondOfDay() {
  const long seconds = static_cast<long>(std::time(nullptr)) + utcOffset;
  return (seconds % 86400 + 86400) % 86400;
}

}  // namespace detail

}  // namespace velkast::platform
