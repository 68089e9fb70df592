#include "plc/connection.h"

#include <chrono>

#include "platform/platform.h"
#include "plc/check_result.h"
#include "trimmed.h"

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

Result<void> readPduLengths(TS7Client& client, TraceSink& trace, Connection& connection) {
  const Result<PduLengths> lengths = client.pduLengths();
  if (!lengths) return lengths.failure();
  connection.RequestedPdu = lengths->Requested;
  connection.NegotiatedPdu = lengths->Negotiated;
  trace.trace("PDU Requested = " + std::to_string(lengths->Requested));
  trace.trace("PDU Negotiated = " + std::to_string(lengths->Negotiated));
  return {};
}

// Runs one connection attempt and keeps in `connection` how long it took.
template <typename Attempt>
Result<int32_t> timed(Connection& connection, Attempt attempt) {
  const auto start = std::chrono::steady_clock::now();
  Result<int32_t> result = attempt();
  connection.Milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return result;
}

// The attempts of the rack-and-slot way: the connection type, then the
// address by rack and slot, once more after a wait when not connected.
Result<int32_t> connectByRackAndSlot(TS7Client& client, const Profile& profile, const std::optional<std::string>& address,
                                     TraceSink& trace, Connection& connection) {
  if (const Result<void> set = client.setConnectionType(profile.ConnectionType); !set) return set.failure();
  trace.trace("SPS Connection-Type: " + connectionTypeLabel(profile.ConnectionType));
  if (!address) return kInvalidAddress;  // no attempt, so nothing to retry
  const auto attempt = [&] { return client.connectTo(*address, profile.Rack, profile.Slot); };
  Result<int32_t> result = timed(connection, attempt);
  if (!result) return result;
  // Whether the client is connected decides the one retry, not the result.
  const Result<bool> connected = client.connected();
  if (!connected) return connected.failure();
  if (!*connected) {
    platform::sleepMilliseconds(kRetryWaitMilliseconds);
    trace.trace("SPS Connection failed - Retry");
    result = timed(connection, attempt);
  }
  return result;
}

// The one attempt of the LOGO! way, by the profile's TSAPs.
Result<int32_t> connectByTsaps(TS7Client& client, const Profile& profile, const std::optional<std::string>& address,
                               Connection& connection) {
  if (!address) return kInvalidAddress;
  if (const Result<void> set = client.setConnectionParams(*address, tsapOf(profile.LocalTsap), tsapOf(profile.RemoteTsap));
      !set)
    return set.failure();
  return timed(connection, [&] { return client.connect(); });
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

Result<Connection> connectPlc(TS7Client& client, const Profile& profile, TraceSink& trace) {
  // The library is handed the address a person reads: 010 is ten, never eight.
  const std::optional<std::string> address = ipv4Address(profile.Address);
  const bool logo = profile.PlcType == "LOGO!";
  Connection connection;
  const Result<int32_t> result = logo ? connectByTsaps(client, profile, address, connection)
                                      : connectByRackAndSlot(client, profile, address, trace, connection);
  Result<Verdict> verdict = checkResult(client, trace, result, "Unit Connection");
  if (!verdict) return verdict.failure();
  if (verdict->Refused) {
    connection.Refused = std::move(verdict->Refused);
    // An address that is no address is the profile's mistake, not the PLC's.
    connection.Refused->ConfigurationFault = !address;
    connection.Refused->Unreached = true;
    return connection;
  }
  if (logo)
    trace.trace("SPS Connected: " + profile.Address + ", LTsap=" + profile.LocalTsap + ", RTsap=" + profile.RemoteTsap);
  else
    trace.trace("SPS Connected: " + profile.Address + " Rack=" + std::to_string(profile.Rack) +
                ", Slot=" + std::to_string(profile.Slot));
  if (const Result<void> read = readPduLengths(client, trace, connection); !read) return read.failure();
  return connection;
}

Result<void> disconnectPlc(TS7Client& client) { return client.disconnect(); }

std::string connectionTarget(const Profile& profile) {
  if (profile.PlcType == "LOGO!")
    return profile.Address + " local TSAP " + profile.LocalTsap + " remote TSAP " + profile.RemoteTsap;
  return profile.Address + " rack " + std::to_string(profile.Rack) + " slot " + std::to_string(profile.Slot);
}

}  // namespace velkast
