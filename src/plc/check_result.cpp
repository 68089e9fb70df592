#include "plc/check_result.h"

#include <string>

#include "trimmed.h"

namespace velkast {

Result<Verdict> checkResult(TS7Client& client, TraceSink& trace, const Result<int32_t>& code, std::string_view step) {
  if (!code) return code.failure();
  if (*code == 0) {
    trace.trace("SPS " + std::string(step) + ": OK");
    return Verdict{};
  }
  std::string text = "SPS Library Error (-1)";
  if (*code > 0) {
    const Result<std::string> libraryText = client.errorText(*code);
    if (!libraryText) return libraryText.failure();
    text = "SPS " + std::string(trimmed(*libraryText));
  }
  trace.trace("SPS " + std::string(step) + " --> " + text);
  return Verdict{FailedRead{std::string(step), std::move(text), false}};
}

}  // namespace velkast
