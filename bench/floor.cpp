// The floor a sensor run cannot go below: the same Snap7 calls as a traced
// velkast run, the same PRTG channels printed, and nothing else (no profile,
// no installation lookup, no trace).   floor ADDRESS
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>

using Handle = uintptr_t;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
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
  std::printf("\r\n</Prtg>\r\n\r\n");
  disconnect(client);
  destroy(&client);
  return 0;
}
