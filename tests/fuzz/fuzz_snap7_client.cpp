// libFuzzer target for the receive path of the Snap7 client, built from the
// patched sources: the client connects over loopback TCP to a peer of this
// program that sends the fuzzer's input as everything the PLC says, then
// closes its side. The client makes the calls of a run: the connection (ISO
// connection confirm and the S7 set-up), the CP limits, the PLC clock, and the
// disconnect. The seeds are the genuine answers of the simulated PLC.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "plc/snap7_api.h"

namespace {

// The fuzz targets' own loopback block (tests/support/loopback.h), any free port.
constexpr const char* kPeerAddress = "127.0.4.1";

int listener = -1;
uint16_t listenerPort = 0;

void listenOnce() {
  listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  inet_pton(AF_INET, kPeerAddress, &at.sin_addr);
  socklen_t length = sizeof at;
  if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 4) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    std::abort();
  }
  listenerPort = ntohs(at.sin_port);
}

// The PLC: sends all the input, ends its side, and reads what the client sends until it leaves.
void servePeer(const uint8_t* data, size_t size) {
  pollfd waiting{listener, POLLIN, 0};
  if (poll(&waiting, 1, 5000) != 1) return;  // the client never came
  const int peer = accept(listener, nullptr, nullptr);
  if (peer < 0) return;
  for (size_t sent = 0; sent < size;) {
    const ssize_t n = send(peer, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  shutdown(peer, SHUT_WR);
  char sink[512];
  while (recv(peer, sink, sizeof sink, 0) > 0) {
  }
  close(peer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (listener < 0) listenOnce();
  namespace snap7 = velkast::snap7;
  snap7::Object client = Cli_Create();
  uint16_t port = listenerPort;
  int32_t pingTimeout = 1000, recvTimeout = 5;  // short waits: the whole input is sent at once
  Cli_SetParam(client, snap7::kRemotePort, &port);
  Cli_SetParam(client, snap7::kPingTimeout, &pingTimeout);
  Cli_SetParam(client, snap7::kRecvTimeout, &recvTimeout);

  std::thread peer(servePeer, data, size);
  if (Cli_ConnectTo(client, kPeerAddress, 0, 2) == 0) {
    snap7::CpInfo info;
    Cli_GetCpInfo(client, &info);
    snap7::DateTime clock;
    Cli_GetPlcDateTime(client, &clock);
    int32_t requested = 0, negotiated = 0;
    Cli_GetPduLength(client, &requested, &negotiated);
  }
  Cli_Disconnect(client);
  Cli_Destroy(&client);  // closes the socket, so the peer sees the end even when the connect failed
  peer.join();
  return 0;
}
