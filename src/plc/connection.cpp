#include "plc/connection.h"

#include <chrono>

#include "platform/platform.h"
#include "plc/s7_client.h"
#include "report/format.h"
#include "report/monitor_output.h"
#include "report/trace_log.h"

namespace velkast {

namespace {

constexpr int kRetryWaitMilliseconds = 2000;

// The library's own code for an address it cannot read (its TCP error
// "Invalid address"), given for a profile address that is no IPv4 address.
constexpr int32_t kInvalidAddress = 12001;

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
  // A digit counts as its place in this string, 1 to 15. "0" is not in it, so
  // it counts 0, as does any character that is no hexadecimal digit: the
  // TSAP texts of old profiles rely on that, and no error is reported.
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

namespace {

// The error text of a failed result: the library's, or a fixed one for a negative code.
std::string errorTextOf(RunState& state, int32_t code) {
  return code < 0 ? "SPS Library Error (-1)" : "SPS " + std::string(trimmed(state.Client->errorText(code)));
}

// Runs one connection attempt and keeps how long it took, in whole milliseconds.
template <typename Attempt>
int32_t timed(RunState& state, Attempt attempt) {
  const auto start = std::chrono::steady_clock::now();
  const int32_t result = attempt();
  state.ConnectMilliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace

bool traceResult(RunState& state, int32_t code, std::string_view what) {
  if (code == 0) {
    trace(state, "SPS " + std::string(what) + ": OK");
    return true;
  }
  trace(state, "SPS " + std::string(what) + " --> " + errorTextOf(state, code));
  return false;
}

bool checkResult(RunState& state, int32_t code, std::string_view what) {
  if (code == 0) {
    trace(state, "SPS " + std::string(what) + ": OK");
    return true;
  }
  const std::string text = errorTextOf(state, code);
  trace(state, "SPS " + std::string(what) + " --> " + text);
  writeError(state, std::string(what) + ": " + text);
  return false;
}

std::optional<std::string> ipv4Address(std::string_view text) {
  // Blanks after the address are dropped, as the system's own reading of an
  // address always did; anything else makes it no address.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string address;
  for (int field = 0; field < 4; ++field) {
    if (field > 0) {
      if (!text.starts_with('.')) return std::nullopt;
      text.remove_prefix(1);
    }
    std::size_t digits = 0;
    unsigned value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[digits] - '0');
      if (value > 255) return std::nullopt;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    text.remove_prefix(digits);
    address += (field > 0 ? "." : "") + std::to_string(value);
  }
  if (!text.empty()) return std::nullopt;
  return address;
}

bool connectPlc(RunState& state) {
  const Profile& profile = state.Profile;
  TS7Client& client = *state.Client;
  // The library is handed the address a person reads: 010 is ten, never eight.
  const std::optional<std::string> address = ipv4Address(profile.Address);
  int32_t result = 0;
  if (profile.PlcType == "LOGO!") {
    if (address) {
      client.setConnectionParams(*address, tsapOf(profile.LocalTsap), tsapOf(profile.RemoteTsap));
      result = timed(state, [&] { return client.connect(); });
    } else {
      result = kInvalidAddress;
    }
    if (checkResult(state, result, "Unit Connection")) {
      trace(state, "SPS Connected: " + profile.Address + ", LTsap=" + profile.LocalTsap + ", RTsap=" +
                       profile.RemoteTsap);
      tracePduLengths(state);
    }
  } else {
    client.setConnectionType(profile.ConnectionType);
    trace(state, "SPS Connection-Type: " + connectionTypeLabel(profile.ConnectionType));
    if (address) {
      result = timed(state, [&] { return client.connectTo(*address, profile.Rack, profile.Slot); });
      // Whether the client is connected decides the one retry, not the result.
      if (!client.connected()) {
        platform::sleepMilliseconds(kRetryWaitMilliseconds);
        trace(state, "SPS Connection failed - Retry");
        result = timed(state, [&] { return client.connectTo(*address, profile.Rack, profile.Slot); });
      }
    } else {
      result = kInvalidAddress;  // no attempt, so nothing to retry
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
