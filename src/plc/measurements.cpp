#include "plc/measurements.h"

#include <array>
#include <cstring>

#include "trimmed.h"

namespace velkast {

namespace {

// The unit of each client parameter's channel, from number 2 on.
constexpr const char* kParamUnits[] = {"", "mSec", "mSec", "mSec", "", "", "", "", "Bytes"};

constexpr std::size_t kDumpedBytes = 40;

Channel channel(std::string_view name, int64_t value, std::string unit, PrtgForm prtg = {},
                ChannelKind kind = ChannelKind::Plain) {
  return Channel{std::string(name), value, std::move(unit), std::move(prtg), {}, kind};
}

}  // namespace

Result<GroupResult> measureCpInfo(const Session& session) {
  CpInfo info;
  const auto failed = checkResult(session.Client, session.Trace, session.Client.cpInfo(info), "CP Info");
  if (!failed) return failed.failure();
  if (*failed) {
    session.Out(**failed);
    GroupResult result;
    result.Failed = true;
    return result;
  }
  session.Out(channel(kCpInfoChannels[0], info.MaxPduLength, "Bytes"));
  session.Out(channel(kCpInfoChannels[1], info.MaxConnections, ""));
  session.Out(channel(kCpInfoChannels[2], info.MaxMpiRate / 1000, "K-Bps"));
  session.Out(channel(kCpInfoChannels[3], info.MaxBusRate / 1000, "K-Bps"));
  return GroupResult{};
}

Result<GroupResult> measureClientParams(const Session& session) {
  std::array<uint8_t, 4096> buffer{};
  GroupResult result;
  for (int32_t number = 2; number <= 10; ++number) {
    const auto failed =
        checkResult(session.Client, session.Trace, session.Client.param(number, buffer.data()), "Get Param");
    if (!failed) return failed.failure();
    if (*failed) {
      session.Out(**failed);
      result.Failed = true;
      continue;
    }
    session.Trace.trace("DMP Param.: " + std::string(number < 10 ? "0" : "") + std::to_string(number));
    session.Trace.dumpHex(std::span(buffer).first(kDumpedBytes));
    // The 16-bit number at the buffer's start, low byte first: a parameter
    // the library writes wider is shown as its low 16 bits, unsigned.
    session.Out(channel(kClientParamChannels[number - 2], buffer[0] | buffer[1] << 8, kParamUnits[number - 2]));
  }
  return result;
}

Result<GroupResult> measurePlcStatus(const Session& session) {
  TS7Client& client = session.Client;
  GroupResult result;
  int32_t status = 0;
  const auto failed = checkResult(client, session.Trace, client.plcStatus(status), "PLC Status");
  if (!failed) return failed.failure();
  if (*failed) {
    session.Out(**failed);
    result.Failed = true;
  } else {
    OrderCode code;
    const auto codeFailed = checkResult(client, session.Trace, client.orderCode(code), "Order Code");
    if (!codeFailed) return codeFailed.failure();
    if (!*codeFailed) {
      result.Detail = " (" + std::string(trimmed(std::string_view(code.Code, strnlen(code.Code, sizeof code.Code)))) +
                      " V" + std::to_string(code.V1) + "." + std::to_string(code.V2) + "." + std::to_string(code.V3) + ")";
    }
    session.Out(channel(kPlcStatusChannels[0], status, "", {.Unit = {}, .ValueLookup = "velkast.plcstatus"},
                        ChannelKind::CpuState));
  }
  session.Out(channel(kPlcStatusChannels[1], session.Link.Milliseconds, "mSec", {.Unit = "TimeResponse", .ValueLookup = {}},
                      ChannelKind::ConnectTime));
  const Result<int32_t> negotiated = client.negotiatedPduLength();
  if (!negotiated) return negotiated.failure();
  session.Out(channel(kPlcStatusChannels[2], *negotiated, "Bytes", {}, ChannelKind::NegotiatedPdu));
  return result;
}

Result<double> readPlcClock(TS7Client& client) {
  double clock = 0.0;
  const Result<int32_t> code = client.plcDateTime(clock);
  if (!code) return code.failure();
  return clock;
}

}  // namespace velkast
