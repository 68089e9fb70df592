// libFuzzer target: any bytes as the answer to one of the system status lists
// the PlcDiag group reads, as Cli_ReadSZL gives it (the header in the host's
// byte order, then the records); the first byte chooses the list. A decoder
// must give values within their ranges, or a failure that names the list,
// and never read past the answer (AddressSanitizer watches a copy of exactly
// its bytes).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plc/diag_events.h"
#include "plc/diag_group.h"
#include "plc/diagnostics.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

template <typename Decoded>
bool failedWell(const velkast::Result<Decoded>& decoded, velkast::SzlExtract list) {
  if (decoded) return false;
  check(decoded.failure().Text.starts_with(velkast::szlName(list) + " malformed: "));
  return true;
}

bool ledInRange(const std::optional<velkast::LedState>& led) {
  return !led || static_cast<uint8_t>(*led) <= 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velkast;
  if (size == 0) return 0;
  const std::vector<uint8_t> answer(data + 1, data + size);  // exactly the answer's bytes
  const std::span<const uint8_t> bytes(answer);
  switch (data[0] % 6) {
    case 0: {
      const auto cycle = decodeCycleTimes(bytes);
      if (failedWell(cycle, kSzlCycleTimes) || !*cycle) break;
      check((*cycle)->LastMs >= 0 && (*cycle)->ShortestMs >= 0 && (*cycle)->LongestMs >= 0);
      check(answer.size() == 4 + 28);
      break;
    }
    case 1: {
      const auto leds = decodeLeds(bytes);
      if (failedWell(leds, kSzlLeds)) break;
      check(ledInRange(leds->Sf) && ledInRange(leds->Bf) && ledInRange(leds->Frce) && ledInRange(leds->Maint));
      check((answer.size() - 4) % 4 == 0);
      break;
    }
    case 2: {
      const auto protection = decodeProtection(bytes);
      if (failedWell(protection, kSzlProtection)) break;
      check(!protection->Level || (*protection->Level >= 1 && *protection->Level <= 3));
      check(!protection->ModeSwitch || (*protection->ModeSwitch >= 1 && *protection->ModeSwitch <= 4));
      for (const auto& checksum : {protection->ProgramChecksum, protection->HardwareChecksum})
        check(!checksum || (checksum->size() == 11 && checksum->starts_with("16#")));
      break;
    }
    case 3: {
      const auto free = decodeFreeConnections(bytes);
      if (failedWell(free, kSzlConnections) || !*free) break;
      check(**free >= 0 && **free <= 65535);
      break;
    }
    case 4: {
      const auto buffer = decodeDiagnosticBuffer(bytes);
      if (failedWell(buffer, kSzlDiagnosticBuffer)) break;
      check(static_cast<std::size_t>(buffer->Entries) * 20 + 4 == answer.size());
      check(buffer->Newest.has_value() == (buffer->Entries > 0));
      if (buffer->Newest) {
        check(describeEvent(buffer->Newest->Id).starts_with(eventIdText(buffer->Newest->Id)));
        check(timestampText(buffer->Newest->Time).size() == 17);
      }
      break;
    }
    default: {
      const auto stamp = decodeTimestamp(bytes);
      if (!stamp) break;
      check(answer.size() == 8 && stamp->Month >= 1 && stamp->Month <= 12 && stamp->Day >= 1 && stamp->Day <= 31);
      check(timestampText(*stamp).size() == 17);
      break;
    }
  }
  return 0;
}
