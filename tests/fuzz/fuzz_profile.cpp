// libFuzzer target: any bytes as a profile file, read the way a run reads it.
// The reader must end with a profile or error 1007, which becomes one early
// error document, nothing else; a profile's address and description hold at
// most 99 characters (a character being up to four bytes).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "document_capture.h"
#include "report/document.h"
#include "run/profile_reader.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = [] {
    char folder[] = "/tmp/velkast-fuzz-profile.XXXXXX";
    return std::string(mkdtemp(folder));
  }();
  std::ofstream(home + "/P.prf", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const velkast::Result<velkast::Profile> profile = velkast::readProfile(home, "P.prf");
  if (!profile) {
    // The failure becomes one early error document, well-formed in PRTG's dialect.
    if (profile.failure().Text != "Error 1007: Profile Parameters invalid...") std::abort();
    velkast::Document document(velkast::fuzzing::documentPipe()[1]);
    document.writeEarlyError(profile.failure().Text);
    const std::string written = velkast::fuzzing::capturedDocument();
    if (!written.starts_with("<Prtg>\r\n") || !written.ends_with("</Prtg>\r\n")) std::abort();
    return 0;
  }
  if (profile->Address.empty() || velkast::longerThan(profile->Address, 99) ||
      velkast::longerThan(profile->Description, 99) || profile->ConnectionType > 3)
    std::abort();
  return 0;
}
