#include "plc/connection.h"

#include "platform/platform.h"
#include "plc/s7_client.h"
#include "report/format.h"
#include "report/monitor_output.h"
#include "report/trace_log.h"

namespace velkast {

namespace {

constexpr int kRetryWaitMilliseconds = 2000;

// The TSAP number of a text such as 02.00: characters 1, 2, 4 and 5.
uint16_t tsapOf(const std::string& text) {
  std::string digits = text.substr(0, 2);
  if (text.size() > 3) digits += text.substr(3, 2);
  return static_cast<uint16_t>(parseHex4(digits));
}

void tracePduLengths(RunState& state) {
  trace(state, "PDU Requested = " + std::to_string(state.Client->requestedPduLength()));
  trace(state, "PDU Negotiated = " + std::to_string(state.Client->negotiatedPduLength()));
}

}  // namespace

int32_t parseHex4(std::string_view text) {
  if (text.starts_with('$')) text = text.substr(1, 4);
  if (text.size() != 4) return 0;
  static constexpr std::string_view digits = "123456789ABCDEF";
  int32_t value = 0;
  for (const char c : text) {
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    const std::size_t at = digits.find(upper);
    value = value * 16 + (at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1));
  }
  return value;
}

std::string connectionTypeLabel(uint16_t type) {
  switch (type) {
    case 1: return "PG";
    case 2: return "OP";
    case 3: return "S7 Basic";
    default: return std::to_string(type);
  }
}

bool checkResult(RunState& state, int32_t code, std::string_view what) {
  if (code == 0) {
    trace(state, "SPS " + std::string(what) + ": OK");
    return true;
  }
  const std::string text =
      code < 0 ? "SPS Library Error (-1)" : "SPS " + std::string(trimmed(state.Client->errorText(code)));
  trace(state, "SPS " + std::string(what) + " --> " + text);
  writeError(state, std::string(what) + ": " + text);
  return false;
}

bool connectPlc(RunState& state) {
  const Profile& profile = state.Profile;
  TS7Client& client = *state.Client;
  int32_t result = 0;
  if (profile.PlcType == "LOGO!") {
    client.setConnectionParams(profile.Address, tsapOf(profile.LocalTsap), tsapOf(profile.RemoteTsap));
    result = client.connect();
    if (checkResult(state, result, "Unit Connection")) {
      trace(state, "SPS Connected: " + profile.Address + ", LTsap=" + profile.LocalTsap + ", RTsap=" +
                       profile.RemoteTsap);
      tracePduLengths(state);
    }
  } else {
    client.setConnectionType(profile.ConnectionType);
    trace(state, "SPS Connection-Type: " + connectionTypeLabel(profile.ConnectionType));
    result = client.connectTo(profile.Address, profile.Rack, profile.Slot);
    // Whether the client is connected decides the one retry, not the result.
    if (!client.connected()) {
      platform::sleepMilliseconds(kRetryWaitMilliseconds);
      trace(state, "SPS Connection failed - Retry");
      result = client.connectTo(profile.Address, profile.Rack, profile.Slot);
    }
    if (checkResult(state, result, "Unit Connection")) {
      trace(state, "SPS Connected: " + profile.Address + " Rack=" + std::to_string(profile.Rack) +
                       ", Slot=" + std::to_string(profile.Slot));
      tracePduLengths(state);
    }
  }
  return result == 0;
}

void disconnectPlc(RunState& state) { state.Client->disconnect(); }

}  // namespace velkast
