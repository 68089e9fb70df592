// The floor a sensor run cannot go below: the same Snap7 calls as a traced
// velkast run, the same PRTG channels printed, and nothing else (no profile,
// no installation lookup, no trace).   floor ADDRESS [wait|status]
// "wait" ends with the one-second wait of an untraced run; "status" adds the
// PLC status group's reads and channels.
#include <dlfcn.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "plc/snap7_api.h"

namespace snap7 = velkast::snap7;

// The library's function `name`, of the type its declaration gives.
template <typename Function>
Function resolve(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  const std::string mode = argc == 3 ? argv[2] : "";
  std::string folder = argv[0];
  folder = folder.substr(0, folder.rfind('/') + 1);
  void* lib = dlopen((folder + "libsnap7.so").c_str(), RTLD_NOW);
  if (!lib) return 1;
  auto create = resolve<decltype(&Cli_Create)>(lib, "Cli_Create");
  auto destroy = resolve<decltype(&Cli_Destroy)>(lib, "Cli_Destroy");
  auto setType = resolve<decltype(&Cli_SetConnectionType)>(lib, "Cli_SetConnectionType");
  auto connectTo = resolve<decltype(&Cli_ConnectTo)>(lib, "Cli_ConnectTo");
  auto connected = resolve<decltype(&Cli_GetConnected)>(lib, "Cli_GetConnected");
  auto pdu = resolve<decltype(&Cli_GetPduLength)>(lib, "Cli_GetPduLength");
  auto clock = resolve<decltype(&Cli_GetPlcDateTime)>(lib, "Cli_GetPlcDateTime");
  auto cpInfo = resolve<decltype(&Cli_GetCpInfo)>(lib, "Cli_GetCpInfo");
  auto param = resolve<decltype(&Cli_GetParam)>(lib, "Cli_GetParam");
  auto disconnect = resolve<decltype(&Cli_Disconnect)>(lib, "Cli_Disconnect");
  auto plcStatus = resolve<decltype(&Cli_GetPlcStatus)>(lib, "Cli_GetPlcStatus");
  auto orderCode = resolve<decltype(&Cli_GetOrderCode)>(lib, "Cli_GetOrderCode");

  snap7::Object client = create();
  setType(client, 1);
  connectTo(client, argv[1], 0, 2);
  int32_t flag = 0, requested = 0, negotiated = 0;
  snap7::DateTime tm;
  snap7::CpInfo info;
  connected(client, &flag);
  pdu(client, &requested, &negotiated);
  pdu(client, &requested, &negotiated);
  clock(client, &tm);
  std::printf("\r\n<Prtg>\r\n");
  if (cpInfo(client, &info) == 0) {
    const char* names[] = {"Max PDU Length", "Max Connections", "Max MPI Rate", "Max Bus Rate"};
    const char* units[] = {"Bytes", "", "K-Bps", "K-Bps"};
    const int values[] = {info.MaxPduLength, info.MaxConnections, info.MaxMpiRate / 1000, info.MaxBusRate / 1000};
    for (int i = 0; i < 4; ++i) {
      std::printf("\r\n<Result><Channel>%s</Channel>\r\n", names[i]);
      if (*units[i]) std::printf("<Unit>Custom</Unit>\r\n<CustomUnit>%s</CustomUnit>\r\n", units[i]);
      std::printf("<Value>%d</Value></Result>\r\n", values[i]);
    }
  }
  const char* names[] = {"Socket Remote Port", "Client Ping TimeOut", "Socket Send TimeOut",
                         "Socket Recv TimeOut", "Socket Worker Interval", "IsoTcp Source Reference",
                         "IsoTcp Dest. Reference", "IsoTcp Source Tsap", "Initial Pdu length request"};
  const char* units[] = {"", "mSec", "mSec", "mSec", "", "", "", "", "Bytes"};
  uint8_t buffer[4096] = {};
  for (int n = 2; n <= 10; ++n) {
    if (param(client, n, buffer) != 0) continue;
    std::printf("\r\n<Result><Channel>%s</Channel>\r\n", names[n - 2]);
    if (*units[n - 2]) std::printf("<Unit>Custom</Unit>\r\n<CustomUnit>%s</CustomUnit>\r\n", units[n - 2]);
    std::printf("<Value>%d</Value></Result>\r\n", buffer[0] | buffer[1] << 8);
  }
  if (mode == "status") {
    int32_t status = 0;
    snap7::OrderCode code;
    if (plcStatus(client, &status) == 0 && orderCode(client, &code) == 0) {
      std::printf("\r\n<Result><Channel>PLC Status</Channel>\r\n<ValueLookup>velkast.plcstatus</ValueLookup>\r\n"
                  "<Value>%d</Value></Result>\r\n", status);
      std::printf("\r\n<Result><Channel>Connect Time</Channel>\r\n<Unit>TimeResponse</Unit>\r\n<Value>1</Value></Result>\r\n");
      pdu(client, &requested, &negotiated);
      std::printf("\r\n<Result><Channel>Negotiated PDU Length</Channel>\r\n<Unit>Custom</Unit>\r\n"
                  "<CustomUnit>Bytes</CustomUnit>\r\n<Value>%d</Value></Result>\r\n", negotiated);
      std::printf("\r\n<Text>(SPS) : PLC-Status (%.20s V%d.%d.%d)</Text>\r\n", code.Code, code.V1, code.V2, code.V3);
    }
  }
  std::printf("\r\n</Prtg>\r\n\r\n");
  disconnect(client);
  destroy(&client);
  if (mode == "wait") {
    std::fflush(stdout);
    usleep(1000 * 1000);
  }
  return 0;
}
