#include "plc/measurements.h"

#include <cstring>

#include "plc/connection.h"
#include "plc/s7_client.h"
#include "report/format.h"
#include "report/monitor_output.h"
#include "report/trace_log.h"

namespace velkast {

namespace {

struct ParamChannel {
  const char* Name;
  const char* Unit;
};

// The channel of each client parameter, from number 2 on.
constexpr ParamChannel kParamChannels[] = {
    {"Socket Remote Port", ""},       {"Client Ping TimeOut", "mSec"},      {"Socket Send TimeOut", "mSec"},
    {"Socket Recv TimeOut", "mSec"},  {"Socket Worker Interval", ""},       {"IsoTcp Source Reference", ""},
    {"IsoTcp Dest. Reference", ""},   {"IsoTcp Source Tsap", ""},           {"Initial Pdu length request", "Bytes"},
};

constexpr int32_t kDumpedBytes = 40;

}  // namespace

std::string byteText(const uint8_t* buffer, int32_t index, std::string_view mode) {
  const uint8_t byte = buffer[index];
  if (mode == "Hex") return hexByte(byte);
  if (mode == "Chr") return std::string(1, static_cast<char>(byte));
  if (mode == "Dec") return std::to_string(byte);
  return {};
}

void reportCpInfo(RunState& state) {
  CpInfo info;
  if (!checkResult(state, state.Client->cpInfo(info), "CP Info")) return;
  writeChannel(state, "Max PDU Length", std::to_string(info.MaxPduLength), "Bytes");
  writeChannel(state, "Max Connections", std::to_string(info.MaxConnections), "");
  writeChannel(state, "Max MPI Rate", std::to_string(info.MaxMpiRate / 1000), "K-Bps");
  writeChannel(state, "Max Bus Rate", std::to_string(info.MaxBusRate / 1000), "K-Bps");
}

std::string reportPlcStatus(RunState& state) {
  TS7Client& client = *state.Client;
  int32_t status = 0;
  const bool statusRead = checkResult(state, client.plcStatus(status), "PLC Status");
  std::string cpu;
  if (statusRead) {
    OrderCode code;
    if (traceResult(state, client.orderCode(code), "Order Code")) {
      cpu = " (" + std::string(trimmed(std::string_view(code.Code, strnlen(code.Code, sizeof code.Code)))) + " V" +
            std::to_string(code.V1) + "." + std::to_string(code.V2) + "." + std::to_string(code.V3) + ")";
    }
    writeChannel(state, "PLC Status", std::to_string(status), "", {.Unit = {}, .ValueLookup = "velkast.plcstatus"});
  }
  writeChannel(state, "Connect Time", std::to_string(state.ConnectMilliseconds), "mSec", {.Unit = "TimeResponse", .ValueLookup = {}});
  writeChannel(state, "Negotiated PDU Length", std::to_string(client.negotiatedPduLength()), "Bytes");
  return cpu;
}

void reportClientParam(RunState& state, int32_t number) {
  if (number < 2 || number > 10) return;  // no channel is defined for it
  uint8_t* buffer = state.ParamBuffer.data();
  if (!checkResult(state, state.Client->param(number, buffer), "Get Param")) return;
  trace(state, "DMP Param.: " + std::string(number < 10 ? "0" : "") + std::to_string(number));
  dumpHex(state, buffer, kDumpedBytes);
  const int32_t value = parseHex4("$" + byteText(buffer, 1, "Hex") + byteText(buffer, 0, "Hex"));
  const ParamChannel& channel = kParamChannels[number - 2];
  writeChannel(state, channel.Name, std::to_string(value), channel.Unit);
}

}  // namespace velkast
