// The operating-system layer on Linux and other POSIX systems.
#include "platform/platform.h"

#include "platform/platform_detail.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

namespace velkast::platform {

char pathSeparator() { return '/'; }

std::string pathFilePath() { return "/etc/Prtg_Path.Txt"; }

bool namesDrive(std::string_view basePath) { return !basePath.empty() && basePath.front() == '/'; }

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

FileHandle standardOutput() { return STDOUT_FILENO; }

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

FileHandle createExclusiveFile(const std::string& path, std::string& error) {
  // Never through a symbolic link, and never a FIFO or a device: opened
  // without following a link and without waiting for a reader, and then only
  // a regular file is taken. Open without emptying and lock first: a file
  // that another writer holds is left whole. Only then empty it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return kNoFile;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = path + ": not a regular file";
    ::close(fd);
    return kNoFile;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = path + ": in use by another writer (" + std::strerror(errno) + ")";
    ::close(fd);
    return kNoFile;
  }
  if (::ftruncate(fd, 0) != 0) {
    error = path + ": cannot be emptied (" + std::strerror(errno) + ")";
    ::close(fd);
    return kNoFile;
  }
#ifdef FALLOC_FL_KEEP_SIZE
  // Blocks for the lines to come, reserved now: ext4 forces a file that was
  // emptied and then written out to the disk when it is closed, unless its
  // blocks were allocated before. Where the file system cannot, nothing is lost.
  ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 16 * 1024);
#endif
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

void sleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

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

LibraryHandle loadLibrary(const std::string& folder, const std::string& fileName, std::string& error) {
  const std::string fullPath = folder + "/" + fileName;
  if (void* library = ::dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
  const char* reason = ::dlerror();
  error = fullPath + ": " + (reason ? reason : "cannot be loaded");
  // The default search: LD_LIBRARY_PATH, the cache, the system folders; a name
  // without a slash is never looked up in the current directory.
  if (void* library = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    error.clear();
    return library;
  }
  reason = ::dlerror();
  error += "; " + fileName + ": " + (reason ? reason : "cannot be loaded");
  return nullptr;
}

void* findSymbol(LibraryHandle library, const char* name) { return ::dlsym(library, name); }

void freeLibrary(LibraryHandle library) {
  if (library) ::dlclose(library);
}

namespace {

// The jump target of the guarded call in progress on this thread. A signal
// handler can reach no other state; it is set only while runGuarded runs.
thread_local sigjmp_buf* guardTarget = nullptr;

// Whether a fault outside the guarded calls ends the run with its last words
// (installLastResort) or as the system would end it. Process-wide, as signal
// dispositions are.
std::atomic<bool> lastResort{false};

// The local time's offset from UTC, in seconds, for the signal-safe time stamp.
std::atomic<long> utcOffset{0};

constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void onFault(int signal) {
  // An abort means the C library found its own state broken: nothing more of
  // the run may be trusted, so it is never resumed.
  if (guardTarget && signal != SIGABRT) siglongjmp(*guardTarget, 1);
  if (lastResort) detail::speakLastWords(Ending::Fault);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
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
    sigemptyset(&handler.sa_mask);
    // Not deferred: after a jump out of the handler the signal is not left blocked.
    handler.sa_flags = SA_NODEFER | SA_ONSTACK;
    for (const int fault : kFaults) ::sigaction(fault, &handler, nullptr);
    return true;
  }();
  (void)installed;
}

// Set while the run writes, or changes its last words; a deadline that falls
// inside such a step is kept until the step's end. The run has one thread, so
// the deadline's signal interrupts it between two of its instructions.
std::atomic<bool> writing{false};
std::atomic<bool> deadlinePassed{false};

void onDeadline(int) {
  if (writing) {
    deadlinePassed = true;
    return;
  }
  detail::speakLastWords(Ending::Deadline);
}

void captureUtcOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  utcOffset = local.tm_gmtoff;
}

}  // namespace

bool runGuarded(void (*body)(void*), void* context) {
  installFaultHandler();
  sigjmp_buf target;
  sigjmp_buf* const outer = guardTarget;
  volatile bool returned = false;  // survives the jump back
  // The signal mask need not be saved: the handler leaves it as it found it.
  if (sigsetjmp(target, 0) == 0) {
    guardTarget = &target;
    body(context);
    returned = true;
  }
  guardTarget = outer;
  return returned;
}

void installLastResort() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  installFaultHandler();
  lastResort = true;
}

void startDeadline(int seconds) {
  struct sigaction handler {};
  handler.sa_handler = onDeadline;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = SA_RESTART;  // a write it interrupts goes on
  ::sigaction(SIGALRM, &handler, nullptr);
  ::alarm(static_cast<unsigned>(seconds));
}

namespace detail {

void lockOutput() {
  writing = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void unlockOutput() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  writing = false;
  if (deadlinePassed) speakLastWords(Ending::Deadline);
}

bool rawWrite(FileHandle file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(static_cast<int>(file), bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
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
