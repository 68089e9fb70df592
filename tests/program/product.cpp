#include "product.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "support/loopback.h"

namespace velkast::testing {

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> readSettings() {
  const char* path = std::getenv("VELKAST_PROGRAM_SETTINGS");
  if (!path) throw std::runtime_error("VELKAST_PROGRAM_SETTINGS names no settings file");
  std::ifstream in(path);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::map<std::string, std::string> settings;
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) settings[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return settings;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

}  // namespace

const ProductSetting& ProductSetting::get() {
  static const ProductSetting setting = [] {
    auto settings = readSettings();
    ProductSetting s;
    s.Product = settings["VELKAST_PRODUCT"];
    s.Runner = settings["VELKAST_RUNNER"];
    s.Library = settings["VELKAST_LIBRARY"];
    s.StandIn = settings["VELKAST_STANDIN"];
    s.EmptyLibrary = settings["VELKAST_EMPTY_LIBRARY"];
    s.Net = settings["VELKAST_TEST_NET"];
    if (s.Net.empty()) throw std::runtime_error("VELKAST_TEST_NET names no loopback block");
    s.Plc = loopback::address(s.Net, loopback::kPlcSim);
    s.FaultPeer = settings["VELKAST_FAULTPEER"];
    s.PlcSim = settings["VELKAST_PLCSIM"];
    s.Separator = settings.count("VELKAST_SEPARATOR") ? settings["VELKAST_SEPARATOR"][0] : '/';
    s.Sanitized = settings["VELKAST_SANITIZED"] == "ON";
    s.SourceDir = settings["VELKAST_SOURCE_DIR"];
    s.EarlyFault = settings["VELKAST_EARLY_FAULT"];
    if (s.Product.empty()) throw std::runtime_error("VELKAST_PRODUCT names no product to test");
    return s;
  }();
  return setting;
}

namespace {

// A program started beside the tests. Every byte it needs (its argument
// vector, its environment, its folder, its files) is made here, before the
// start: the harness starts children from many threads at once, and a child
// made by fork() that allocates before exec can deadlock on a lock another
// thread held at the fork. posix_spawn does the rest in the child without
// running any code of ours there.
struct Spawn {
  std::vector<std::string> Command;  // the program (found on the PATH unless it holds a slash) and its arguments
  std::vector<std::string> Environment = inheritedEnvironment();
  posix_spawn_file_actions_t Files;
  posix_spawnattr_t Attributes;

  explicit Spawn(std::vector<std::string> command) : Command(std::move(command)) {
    posix_spawn_file_actions_init(&Files);
    posix_spawnattr_init(&Attributes);
  }
  ~Spawn() {
    posix_spawn_file_actions_destroy(&Files);
    posix_spawnattr_destroy(&Attributes);
  }
  Spawn(const Spawn&) = delete;
  Spawn& operator=(const Spawn&) = delete;

  static std::vector<std::string> inheritedEnvironment() {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
    return variables;
  }
  void setVariable(const std::string& name, const std::string& value) {
    std::erase_if(Environment, [&](const std::string& v) { return v.starts_with(name + "="); });
    Environment.push_back(name + "=" + value);
  }
  // Starts it; the child's pid.
  pid_t start() {
    std::vector<char*> argv, envp;
    for (auto& word : Command) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto& variable : Environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &Files, &Attributes, argv.data(), envp.data());
    if (error != 0) throw std::runtime_error("cannot start " + Command.front() + ": " + std::strerror(error));
    return pid;
  }
};

// A pipe whose ends no other child inherits: each child gets only what is
// put on its own descriptors.
void pipeOfOurOwn(int (&ends)[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
}

// Makes the pipe small and fills it but for `room` bytes, so that a write of
// more than those blocks until its reader reads; gives the bytes written. The
// pipe is a page for less than a page of room; for a page of room it is two,
// the first full: a write larger than a page then goes in by its first page
// before it blocks.
std::size_t fillPipe(int writeEnd, std::size_t room) {
  constexpr std::size_t kPage = 4096;
  const std::size_t size = room < kPage ? kPage : 2 * kPage;
  if (room > kPage || fcntl(writeEnd, F_SETPIPE_SZ, size) < 0) throw std::runtime_error("cannot size the pipe");
  const std::string bytes(size - room, '.');
  if (::write(writeEnd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot fill the pipe");
  return bytes.size();
}

}  // namespace

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& command) {
  int pipeEnds[2];
  pipeOfOurOwn(pipeEnds);
  Spawn spawn(command);
  posix_spawn_file_actions_adddup2(&spawn.Files, pipeEnds[1], 1);
  Pid = spawn.start();
  close(pipeEnds[1]);
  output_ = pipeEnds[0];
  char c;
  while (::read(output_, &c, 1) == 1 && c != '\n') FirstLine.push_back(c);
  if (FirstLine.empty()) throw std::runtime_error("no first line from " + command.front());
}

std::string BackgroundProgram::stop() {
  std::string rest;
  if (Pid <= 0) return rest;
  kill(Pid, SIGTERM);
  char buffer[1024];
  for (ssize_t n; (n = ::read(output_, buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<std::size_t>(n));
  waitpid(Pid, nullptr, 0);
  close(output_);
  Pid = -1;
  return rest;
}

BackgroundProgram::~BackgroundProgram() { stop(); }

std::string ProductSetting::address(int host) const { return loopback::address(Net, host); }

std::string ProductSetting::libraryFileName() const { return fs::path(Library).filename().string(); }

Installation::Installation(const fs::path& folder, LibraryKind library) : Folder(folder) {
  const ProductSetting& setting = ProductSetting::get();
  fs::create_directories(Folder);
  Product = Folder / fs::path(setting.Product).filename();
  fs::copy_file(setting.Product, Product, fs::copy_options::overwrite_existing);
  const fs::path target = Folder / setting.libraryFileName();
  switch (library) {
    case LibraryKind::Real: fs::copy_file(setting.Library, target, fs::copy_options::overwrite_existing); break;
    case LibraryKind::StandIn: fs::copy_file(setting.StandIn, target, fs::copy_options::overwrite_existing); break;
    case LibraryKind::Empty: fs::copy_file(setting.EmptyLibrary, target, fs::copy_options::overwrite_existing); break;
    case LibraryKind::None: break;
  }
}

void Installation::file(const std::string& name, const std::string& content) const {
  fs::create_directories((Folder / name).parent_path());
  std::ofstream(Folder / name, std::ios::binary) << content;
}

std::string Installation::read(const std::string& name) const {
  std::ifstream in(Folder / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Installation::productPath() const {
  if (ProductSetting::get().Separator == '/') return Folder.string();
  std::string path = "Z:" + Folder.string();  // Wine's drive for the Unix root
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

namespace {

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

namespace {

// Runs xmllint with `arguments` on the document, written to a file of its
// own; gives all it printed, standard error too, and in `ok` whether it ended well.
std::string xmllint(const std::string& document, const std::string& arguments, bool& ok) {
  char path[] = "/tmp/velkast-document-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("no temporary file");
  const bool written = ::write(fd, document.data(), document.size()) == static_cast<ssize_t>(document.size());
  close(fd);
  std::string output;
  ok = false;
  if (written) {
    const std::string command = "xmllint " + arguments + " '" + path + "' 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
      ok = pclose(pipe) == 0;
    }
  }
  unlink(path);
  return output;
}

}  // namespace

std::string xmlComplaint(const std::string& document) {
  bool ok = false;
  const std::string said = xmllint(document, "--noout", ok);
  if (ok) return {};
  return said.empty() ? "xmllint found the document malformed" : said;
}

bool wellFormedXml(const std::string& document) { return xmlComplaint(document).empty(); }

std::string xpath(const std::string& document, const std::string& expression) {
  std::string quoted;  // for the shell, inside single quotes
  for (const char c : expression) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  bool ok = false;
  std::string result = xmllint(document, "--xpath '" + quoted + "'", ok);
  if (result.ends_with('\n')) result.pop_back();  // xmllint ends what it prints with a line end
  return result;
}

std::string RunResult::summary() const {
  std::ostringstream text;
  text << "exit code " << ExitCode << " after " << Seconds << " s; standard error: \"" << Err << "\"";
  return text.str();
}

RunningProduct::RunningProduct(int pid, int out, int err, bool stalled, std::function<bool()> resume,
                               std::size_t prefilled)
    : Pid(pid),
      out_(out),
      err_(err),
      started_(secondsNow()),
      stalled_(stalled),
      resume_(std::move(resume)),
      prefilled_(prefilled) {}

RunningProduct::~RunningProduct() {
  if (Pid > 0) {
    kill(Pid, SIGKILL);
    finish();
  }
}

void RunningProduct::signal(int number) const { kill(Pid, number); }

RunResult RunningProduct::finish() {
  // No run of the product may hold the tests up: its own deadline is 30 s,
  // and one that outlives this is killed, which its test then reports.
  constexpr double kLongestRun = 120;
  RunResult result;
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  std::string* sinks[2] = {&result.Out, &result.Err};
  int open = 2;
  int status = 0;
  rusage usage{};
  bool ended = false;
  while (open > 0) {
    const double left = started_ + kLongestRun - secondsNow();
    if (left <= 0) {
      kill(Pid, SIGKILL);
      result.Err += "[the test harness killed the run after " + std::to_string(kLongestRun) + " s]";
      break;
    }
    // A stalled reader leaves standard output alone until it may resume or the run has ended.
    if (stalled_ && !ended && wait4(Pid, &status, WNOHANG, &usage) == Pid) ended = true;
    if (stalled_ && resume_ && resume_()) stalled_ = false;
    const bool stalling = stalled_ && !ended;
    const int ready = poll(stalling ? fds + 1 : fds, stalling ? 1 : 2, stalled_ ? 20 : static_cast<int>(left * 1000) + 1);
    if (ready < 0) break;
    if (ready == 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  if (!ended) wait4(Pid, &status, 0, &usage);
  result.Out.erase(0, std::min(prefilled_, result.Out.size()));  // the reader's own bytes, ahead of the run's
  result.PeakKiB = usage.ru_maxrss;
  result.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  Pid = -1;
  result.Seconds = secondsNow() - started_;
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::unique_ptr<RunningProduct> Installation::start(const RunRequest& request) const {
  std::vector<std::string> command = words(ProductSetting::get().Runner);
  if (request.FileSizeLimit > 0) {
    // posix_spawn sets no limits: util-linux's prlimit sets it and then
    // replaces itself with the run, so the limit holds from its first write.
    const std::string bytes = std::to_string(request.FileSizeLimit);
    command.insert(command.begin(), {"prlimit", "--fsize=" + bytes + ":" + bytes, "--"});
  }
  command.push_back(Product.string());
  command.insert(command.end(), request.Arguments.begin(), request.Arguments.end());
  std::string scriptPath;
  if (!request.Script.empty()) {
    scriptPath = (Folder / "standin.script").string();
    std::ofstream(scriptPath) << request.Script;
  }

  int out[2], err[2], gone[2];
  pipeOfOurOwn(out);
  pipeOfOurOwn(err);
  pipeOfOurOwn(gone);
  close(gone[0]);  // the reader of a closed output has gone before the run begins
  const bool stalled = request.OutputReader == Reader::Stalled;
  const std::size_t prefilled = stalled ? fillPipe(out[1], request.Room) : 0;
  Spawn spawn(command);
  if (request.OutputClosed) {
    posix_spawn_file_actions_addclose(&spawn.Files, 1);
  } else if (request.OutputReader == Reader::Gone) {
    posix_spawn_file_actions_adddup2(&spawn.Files, gone[1], 1);
  } else if (!request.OutputFile.empty()) {
    posix_spawn_file_actions_addopen(&spawn.Files, 1, request.OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    posix_spawn_file_actions_adddup2(&spawn.Files, out[1], 1);
  }
  posix_spawn_file_actions_adddup2(&spawn.Files, err[1], 2);
  const fs::path cwd = request.Directory.empty() ? Folder : request.Directory;
  posix_spawn_file_actions_addchdir_np(&spawn.Files, cwd.c_str());
  // The product's own handling is under test: every signal as the system sets it.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&spawn.Attributes, &defaults);
  posix_spawnattr_setflags(&spawn.Attributes, POSIX_SPAWN_SETSIGDEF);
  if (!scriptPath.empty()) spawn.setVariable("VELKAST_STANDIN_SCRIPT", scriptPath);
  if (!request.Log.empty()) spawn.setVariable("VELKAST_STANDIN_LOG", request.Log.string());
  if (!request.Preload.empty()) {
    spawn.setVariable("LD_PRELOAD", request.Preload);
    // The sanitizers' runtime would refuse to come second.
    if (ProductSetting::get().Sanitized) spawn.setVariable("ASAN_OPTIONS", "verify_asan_link_order=0");
  }
  const pid_t child = spawn.start();
  close(out[1]);
  close(err[1]);
  close(gone[1]);
  return std::make_unique<RunningProduct>(child, out[0], err[0], stalled, request.Resume, prefilled);
}

RunResult Installation::runWith(const RunRequest& request) const {
  RunResult result = start(request)->finish();
  // The product itself ends with exit code 0, or 1 when its output cannot be
  // written. Any other code with nothing written is the runner's: Wine that
  // could not start the program. That is no finding about the product, so it
  // is said as such and the run is made once more; a product that ends
  // without writing anything still fails its test.
  const auto runnerFailed = [&] {
    return !ProductSetting::get().Runner.empty() && result.Out.empty() && result.ExitCode != 0 && result.ExitCode != 1;
  };
  for (int attempt = 1; attempt <= 2 && runnerFailed(); ++attempt) {
    std::printf("[ runner   ] %s did not run the program (%s); running it again\n",
                ProductSetting::get().Runner.c_str(), result.summary().c_str());
    result = start(request)->finish();
  }
  return result;
}

}  // namespace velkast::testing
