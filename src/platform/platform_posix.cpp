// The operating-system layer on Linux and other POSIX systems.
#include "platform/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <ctime>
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

File createSharedReadFile(const std::string& path, std::string& error) {
  // Open without truncating and lock: a file that another run holds is left
  // whole. The old content is overwritten in place and cut off by writeOver;
  // emptying it here costs a journalled truncation on ext4, and a forced
  // write-back of the new content when the file is closed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return File();
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = path + ": in use by another writer (" + std::strerror(errno) + ")";
    ::close(fd);
    return File();
  }
  // Closing the file closes the descriptor, and with it the lock. The run
  // holds the lines itself, so stdio keeps no second buffer.
  File file(::fdopen(fd, "wb"));
  if (!file) {
    error = path + ": " + std::strerror(errno);
    ::close(fd);
    return file;
  }
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

bool writeOver(std::FILE* file, std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) return false;
  // Only a regular file has old content to cut off; a device is written as it is.
  const int fd = ::fileno(file);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return true;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  return end >= 0 && (info.st_size <= end || ::ftruncate(fd, end) == 0);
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

bool writeStandardOutput(std::string_view bytes) {
  // Straight to the descriptor: the document is written once, whole, and a
  // stdio buffer would only copy it.
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void writeStandardError(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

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

void onFault(int signal) {
  if (guardTarget) siglongjmp(*guardTarget, signal);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

bool runGuarded(void (*body)(void*), void* context) {
  constexpr int faults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
  struct sigaction previous[std::size(faults)] {};
  struct sigaction handler {};
  handler.sa_handler = onFault;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = SA_NODEFER;
  for (std::size_t i = 0; i < std::size(faults); ++i) ::sigaction(faults[i], &handler, &previous[i]);

  sigjmp_buf target;
  sigjmp_buf* const outer = guardTarget;
  volatile bool returned = false;  // survives the jump back
  if (sigsetjmp(target, 1) == 0) {
    guardTarget = &target;
    body(context);
    returned = true;
  }
  guardTarget = outer;
  for (std::size_t i = 0; i < std::size(faults); ++i) ::sigaction(faults[i], &previous[i], nullptr);
  return returned;
}

}  // namespace velkast::platform
