#include "plc/measurements.h"

#include <array>
#include <cstring>

#include "plc/check_result.h"
#include "trimmed.h"

namespace velkast {

namespace {

// The units of the channels, in their words where the words are fixed.
const Unit kNoUnit{};
const Unit kBytes{UnitKind::Bytes, "Bytes"};
const Unit kKiloBitRate{UnitKind::Custom, "K-Bps"};
const Unit kTimeOut{UnitKind::Milliseconds, "mSec"};
const Unit kElapsed{UnitKind::Milliseconds, ""};

// The unit of each client parameter's channel, from number 2 on.
const Unit* const kParamUnits[] = {&kNoUnit, &kTimeOut, &kTimeOut, &kTimeOut, &kNoUnit,
                                   &kNoUnit, &kNoUnit,  &kNoUnit,  &kBytes};

constexpr std::size_t kDumpedBytes = 40;

Channel channel(std::string_view name, int64_t value, const Unit& unit, ValueNames names = {},
                Role role = Role::Other) {
  return Channel{std::string(name), value, unit, std::move(names), {}, role, {}};
}

}  // namespace

Result<GroupResult> measureCpInfo(const Session& session) {
  CpInfo info;
  const Result<Verdict> verdict = checkResult(session.Client, session.Trace, session.Client.cpInfo(info), "CP Info");
  if (!verdict) return verdict.failure();
  if (verdict->Refused) {
    session.Out(*verdict->Refused);
    GroupResult result;
    result.Failed = true;
    return result;
  }
  session.Out(channel(kCpInfoChannels[0], info.MaxPduLength, kBytes));
  session.Out(channel(kCpInfoChannels[1], info.MaxConnections, kNoUnit));
  session.Out(channel(kCpInfoChannels[2], info.MaxMpiRate / 1000, kKiloBitRate));
  session.Out(channel(kCpInfoChannels[3], info.MaxBusRate / 1000, kKiloBitRate));
  return GroupResult{};
}

Result<GroupResult> measureClientParams(const Session& session) {
  std::array<uint8_t, 4096> buffer{};
  GroupResult result;
  for (int32_t number = 2; number <= 10; ++number) {
    const Result<Verdict> verdict =
        checkResult(session.Client, session.Trace, session.Client.param(number, buffer.data()), "Get Param");
    if (!verdict) return verdict.failure();
    if (verdict->Refused) {
      session.Out(*verdict->Refused);
      result.Failed = true;
      continue;
    }
    session.Trace.trace("DMP Param.: " + std::string(number < 10 ? "0" : "") + std::to_string(number));
    session.Trace.dumpHex(std::span(buffer).first(kDumpedBytes));
    // The 16-bit number at the buffer's start, low byte first: a parameter
    // the library writes wider is shown as its low 16 bits, unsigned.
    session.Out(channel(kClientParamChannels[number - 2], buffer[0] | buffer[1] << 8, *kParamUnits[number - 2]));
  }
  return result;
}

Result<GroupResult> measurePlcStatus(const Session& session) {
  TS7Client& client = session.Client;
  GroupResult result;
  int32_t status = 0;
  const Result<Verdict> verdict = checkResult(client, session.Trace, client.plcStatus(status), "PLC Status");
  if (!verdict) return verdict.failure();
  if (verdict->Refused) {
    session.Out(*verdict->Refused);
    result.Failed = true;
  } else {
    OrderCode code;
    const Result<Verdict> codeVerdict = checkResult(client, session.Trace, client.orderCode(code), "Order Code");
    if (!codeVerdict) return codeVerdict.failure();
    if (codeVerdict->accepted()) {
      result.Detail = " (" + std::string(trimmed(std::string_view(code.Code, strnlen(code.Code, sizeof code.Code)))) +
                      " V" + std::to_string(code.V1) + "." + std::to_string(code.V2) + "." + std::to_string(code.V3) + ")";
    }
    session.Out(channel(kPlcStatusChannels[0], status, kNoUnit, {States::CpuState, {}}));
  }
  session.Out(channel(kPlcStatusChannels[1], session.Link.Milliseconds, kElapsed, {}, Role::ConnectTime));
  session.Out(channel(kPlcStatusChannels[2], session.Link.NegotiatedPdu, kBytes, {}, Role::NegotiatedPdu));
  return result;
}

Result<DateTime> readPlcClock(TS7Client& client) {
  DateTime clock;
  const Result<int32_t> code = client.plcDateTime(clock);
  if (!code) return code.failure();
  return clock;
}

}  // namespace velkast
