// libFuzzer target: any bytes as the PRTG path file. The lookup must end with
// a home folder or one early error document (1003 or 1004), nothing else.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "document_capture.h"
#include "run/installation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = [] {
    char folder[] = "/tmp/velkast-fuzz-path.XXXXXX";
    return std::string(mkdtemp(folder));
  }();
  const std::string pathFile = root + "/Prtg_Path.Txt";
  std::ofstream(pathFile, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  velkast::RunState state;
  velkast::fuzzing::captureOutput(state);
  state.StartDirectory = root;
  const bool ok = velkast::findInstallation(state, pathFile);
  const std::string document = velkast::fuzzing::capturedDocument();
  if (ok != document.empty()) std::abort();
  if (!ok && document.find("Error 1003") == std::string::npos && document.find("Error 1004") == std::string::npos)
    std::abort();
  if (!document.empty() && !(document.starts_with("<Prtg>\r\n") && document.ends_with("</Prtg>\r\n"))) std::abort();
  return 0;
}
