// libFuzzer target: any bytes as the PRTG path file. The lookup must end with
// a home folder or error 1003 or 1004, which becomes one early error document,
// nothing else.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "document_capture.h"
#include "report/document.h"
#include "run/installation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = [] {
    char folder[] = "/tmp/velkast-fuzz-path.XXXXXX";
    return std::string(mkdtemp(folder));
  }();
  const std::string pathFile = root + "/Prtg_Path.Txt";
  std::ofstream(pathFile, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const velkast::Result<velkast::Installation> installation = velkast::findInstallation(root, velkast::declaredDialect(root), pathFile);
  if (installation) return 0;
  const std::string& text = installation.failure().Text;
  if (!text.starts_with("Error 1003") && !text.starts_with("Error 1004")) std::abort();
  velkast::Document document(velkast::fuzzing::documentPipe()[1]);
  document.writeEarlyError(text);
  const std::string written = velkast::fuzzing::capturedDocument();
  if (!(written.starts_with("<Prtg>\r\n") && written.ends_with("</Prtg>\r\n"))) std::abort();
  return 0;
}
