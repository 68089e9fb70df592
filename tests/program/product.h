// Runs the real velkast binary in a temporary installation and captures what
// it writes. The product, its runner (empty natively, Wine for velkast.exe),
// the libraries and the simulated PLC's address come from a settings file of
// KEY=VALUE lines that the environment variable VELKAST_PROGRAM_SETTINGS
// names, so the same tests serve every build of the product.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velkast::testing {

struct ProductSetting {
  std::string Product;       // VELKAST_PRODUCT: the velkast binary
  std::string Runner;        // VELKAST_RUNNER: a program that starts it, or empty
  std::string Library;       // VELKAST_LIBRARY: the real S7 library
  std::string StandIn;       // VELKAST_STANDIN: the scripted stand-in library
  std::string EmptyLibrary;  // VELKAST_EMPTY_LIBRARY: a library without the client functions
  std::string Net;           // VELKAST_TEST_NET: this build's loopback block "127.0.B" (support/loopback.h)
  std::string Plc;           // the block's simulated PLC
  std::string FaultPeer;     // VELKAST_FAULTPEER: the misbehaving PLC (a native program)
  std::string PlcSim;        // VELKAST_PLCSIM: the simulated PLC program (native)
  char Separator = '/';      // VELKAST_SEPARATOR: the product platform's path separator
  bool Sanitized = false;    // VELKAST_SANITIZED: the product is built with the sanitizers
  std::string SourceDir;     // VELKAST_SOURCE_DIR: the project's sources, for the files a package ships
  std::string EarlyFault;    // VELKAST_EARLY_FAULT: a library whose getcwd faults (POSIX builds only)
  static const ProductSetting& get();
  std::string libraryFileName() const;
  // The address of a host of this build's block (support/loopback.h).
  std::string address(int host) const;
};

// What xmllint says against `document`; empty when it is well-formed XML.
std::string xmlComplaint(const std::string& document);

// Whether `document` is well-formed XML, as xmllint reads it.
bool wellFormedXml(const std::string& document);

// What xmllint's XPath `expression` gives for `document`, in UTF-8 (a text
// node's characters, references resolved).
std::string xpath(const std::string& document, const std::string& expression);

// This build's settings, as every program test reads them.
inline const ProductSetting& setting() { return ProductSetting::get(); }

struct RunResult {
  std::string Out;
  std::string Err;
  int ExitCode = -1;  // 128 + the signal when a signal ended it
  double Seconds = 0;
  long PeakKiB = 0;  // the most memory the run held at once (its runner's, under Wine)
  double CpuSeconds = 0;  // user and system time of the run (its runner's, under Wine)
  // The exit code, the time and standard error, for a failure message.
  std::string summary() const;
};

// How the test reads a run's standard output.
enum class Reader {
  Reading,  // all it writes, at once
  Gone,     // the reader closed the pipe before the run began
  Stalled,  // the pipe is full before the run begins, and the reader takes nothing (for a while, or until the run ends)
};

// A run of the product that goes on beside the test: started by
// Installation::start, ended by finish() (which waits for it) or by a signal.
struct RunningProduct {
  int Pid = -1;
  // `prefilled` bytes stand in the output pipe before the run's own; a stalled
  // reader takes nothing until `resume` says so (or, without one, until the run ends).
  RunningProduct(int pid, int out, int err, bool stalled = false, std::function<bool()> resume = {},
                 std::size_t prefilled = 0);
  ~RunningProduct();
  RunningProduct(const RunningProduct&) = delete;
  RunningProduct& operator=(const RunningProduct&) = delete;
  void signal(int number) const;
  // Reads all it writes until it ends, and how it ended.
  RunResult finish();

 private:
  int out_, err_;
  double started_;
  bool stalled_;
  std::function<bool()> resume_;
  std::size_t prefilled_;
};

// A native helper program (plcsim, faultpeer) running beside the tests: started
// and waited for until it prints its first line, stopped when destroyed.
struct BackgroundProgram {
  int Pid = -1;
  std::string FirstLine;
  explicit BackgroundProgram(const std::vector<std::string>& command);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
  // Stops it with SIGTERM and gives all it printed after its first line.
  std::string stop();

 private:
  int output_ = -1;
};

enum class LibraryKind { Real, StandIn, Empty, None };

// A folder holding the product and a library, like a user's installation.
struct Installation {
  std::filesystem::path Folder;
  std::filesystem::path Product;

  Installation(const std::filesystem::path& folder, LibraryKind library);
  // Writes a file below the installation, byte for byte.
  void file(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  // The installation folder as the product sees it (a Windows path under Wine).
  std::string productPath() const;

  // Runs the product with the folder as its current directory.
  struct RunRequest {
    std::vector<std::string> Arguments;
    std::string Script;                // a stand-in script, given to the stand-in only
    std::filesystem::path Log;         // the stand-in's call log
    std::filesystem::path Directory;   // the current directory, if not the folder
    std::filesystem::path OutputFile;  // standard output goes here instead of the result
    long FileSizeLimit = 0;            // bytes any file of the run may grow to (POSIX)
    Reader OutputReader = Reader::Reading;
    std::function<bool()> Resume;      // a stalled reader reads once this says so (none: once the run ended)
    std::size_t Room = 0;              // with Stalled: the bytes the full pipe still takes (at most a page, 4096)
    bool OutputClosed = false;         // the run starts without a standard output (POSIX)
    std::string Preload;               // a library loaded into the run before all others (LD_PRELOAD, POSIX)
  };
  RunResult runWith(const RunRequest& request) const;
  std::unique_ptr<RunningProduct> start(const RunRequest& request) const;
  RunResult run(const std::vector<std::string>& arguments) const { return runWith({.Arguments = arguments}); }
};

}  // namespace velkast::testing
