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

using Handle = uintptr_t;

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  const std::string mode = argc == 3 ? argv[2] : "";
  std::string folder = argv[0];
  folder = folder.substr(0, folder.rfind('/') + 1);
  void* lib = dlopen((folder + "libsnap7.so").c_str(), RTLD_NOW);
  if (!lib) return 1;
  auto create = reinterpret_cast<Handle (*)()>(dlsym(lib, "Cli_Create"));
  auto destroy = reinterpret_cast<void (*)(Handle*)>(dlsym(lib, "Cli_Destroy"));
  auto setType = reinterpret_cast<int (*)(Handle, uint16_t)>(dlsym(lib, "Cli_SetConnectionType"));
  auto connectTo = reinterpret_cast<int (*)(Handle, const char*, int, int)>(dlsym(lib, "Cli_ConnectTo"));
  auto connected = reinterpret_cast<int (*)(Handle, int*)>(dlsym(lib, "Cli_GetConnected"));
  auto pdu = reinterpret_cast<int (*)(Handle, int*, int*)>(dlsym(lib, "Cli_GetPduLength"));
  auto clock = reinterpret_cast<int (*)(Handle, int*)>(dlsym(lib, "Cli_GetPlcDateTime"));
  auto cpInfo = reinterpret_cast<int (*)(Handle, int*)>(dlsym(lib, "Cli_GetCpInfo"));
  auto param = reinterpret_cast<int (*)(Handle, int, void*)>(dlsym(lib, "Cli_GetParam"));
  auto disconnect = reinterpret_cast<int (*)(Handle)>(dlsym(lib, "Cli_Disconnect"));
  auto plcStatus = reinterpret_cast<int (*)(Handle, int*)>(dlsym(lib, "Cli_GetPlcStatus"));
  auto orderCode = reinterpret_cast<int (*)(Handle, char*)>(dlsym(lib, "Cli_GetOrderCode"));

  Handle client = create();
  setType(client, 1);
  connectTo(client, argv[1], 0, 2);
  int flag = 0, requested = 0, negotiated = 0, tm[9] = {}, cp[4] = {};
  connected(client, &flag);
  pdu(client, &requested, &negotiated);
  pdu(client, &requested, &negotiated);
  clock(client, tm);
  std::printf("\r\n<Prtg>\r\n");
  if (cpInfo(client, cp) == 0) {
    const char* names[] = {"Max PDU Length", "Max Connections", "Max MPI Rate", "Max Bus Rate"};
    const char* units[] = {"Bytes", "", "K-Bps", "K-Bps"};
    const int values[] = {cp[0], cp[1], cp[2] / 1000, cp[3] / 1000};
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
    int status = 0;
    char code[24] = {};
    if (plcStatus(client, &status) == 0 && orderCode(client, code) == 0) {
      std::printf("\r\n<Result><Channel>PLC Status</Channel>\r\n<ValueLookup>velkast.plcstatus</ValueLookup>\r\n"
                  "<Value>%d</Value></Result>\r\n", status);
      std::printf("\r\n<Result><Channel>Connect Time</Channel>\r\n<Unit>TimeResponse</Unit>\r\n<Value>1</Value></Result>\r\n");
      pdu(client, &requested, &negotiated);
      std::printf("\r\n<Result><Channel>Negotiated PDU Length</Channel>\r\n<Unit>Custom</Unit>\r\n"
                  "<CustomUnit>Bytes</CustomUnit>\r\n<Value>%d</Value></Result>\r\n", negotiated);
      std::printf("\r\n<Text>(SPS) : PLC-Status (%.20s V%d.%d.%d)</Text>\r\n", code, code[21], code[22], code[23]);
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
