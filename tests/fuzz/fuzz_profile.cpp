// libFuzzer target: any bytes as a profile file, read the way a run reads it.
// The reader must end with success or one early error document, nothing else.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "document_capture.h"
#include "run/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = [] {
    char folder[] = "/tmp/velkast-fuzz-profile.XXXXXX";
    return std::string(mkdtemp(folder));
  }();
  std::ofstream(home + "/P.prf", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  velkast::RunState state;
  velkast::fuzzing::captureOutput(state);
  state.HomeDirectory = home;
  const bool ok = velkast::readProfile(state, "P.prf");
  const std::string document = velkast::fuzzing::capturedDocument();
  if (ok ? !document.empty() : document.find("Error 1007: Profile Parameters invalid...") == std::string::npos) std::abort();
  if (ok && (state.Profile.Address.empty() || state.Profile.Address.size() > 99 || state.Profile.Description.size() > 99 ||
             state.Profile.ConnectionType > 3))
    std::abort();
  return 0;
}
