// plcsim: one simulated S7 CPU, served by the Snap7 library's server on port
// 102 of the given address, until SIGTERM or SIGINT, or until the optional run
// time (seconds) is over. Prints one line once it listens; SIGUSR1 prints the
// number of clients connected; the last line says how many were still connected
// once the server has noticed the connections closed just before (at most 3 s).
// With "stop" its CPU is in STOP, else in RUN.
//
//   plcsim ADDRESS [SECONDS] [stop]
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "plc/snap7_api.h"

using velkast::snap7::Object;

namespace {

int clientCount(Object server) {
  int32_t serverStatus = 0, cpuStatus = 0, clients = 0;
  Srv_GetStatus(server, &serverStatus, &cpuStatus, &clients);
  return clients;
}

}  // namespace

int main(int argc, char** argv) {
  const bool stopped = argc >= 3 && std::string(argv[argc - 1]) == "stop";
  if (stopped) --argc;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: plcsim ADDRESS [SECONDS] [stop]\n");
    return 2;
  }
  const std::string address = argv[1];
  long seconds = 0;
  if (argc == 3) {
    char* end = nullptr;
    seconds = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || seconds <= 0) {
      std::fprintf(stderr, "plcsim: the run time must be a number of seconds above 0\n");
      return 2;
    }
  }

  // The server's threads inherit this mask, so only sigtimedwait sees the signals.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  Object server = Srv_Create();
  Srv_SetCpuStatus(server, stopped ? velkast::snap7::kCpuStop : velkast::snap7::kCpuRun);
  const int started = Srv_StartTo(server, address.c_str());
  if (started != 0) {
    char text[256] = {};
    Srv_ErrorText(started, text, sizeof text);
    std::fprintf(stderr, "plcsim: cannot listen on %s:102: %s\n", address.c_str(), text);
    Srv_Destroy(&server);
    return 1;
  }
  std::printf("plcsim: listening on %s:102, CPU in %s\n", address.c_str(), stopped ? "STOP" : "RUN");
  std::fflush(stdout);

  const std::time_t deadline = seconds > 0 ? std::time(nullptr) + seconds : 0;
  for (;;) {
    timespec wait{1, 0};
    const int signal = sigtimedwait(&signals, nullptr, &wait);
    if (signal == SIGUSR1) {
      std::printf("plcsim: %d clients connected\n", clientCount(server));
      std::fflush(stdout);
      continue;
    }
    if (signal == SIGTERM || signal == SIGINT) break;
    if (deadline != 0 && std::time(nullptr) >= deadline) break;
  }

  // A client's worker ends only at its next poll after the peer closed, so a run
  // that ended a moment ago may still be counted for a while.
  for (int tries = 0; tries < 300 && clientCount(server) > 0; ++tries) {
    timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  std::printf("plcsim: stopped with %d clients connected\n", clientCount(server));
  Srv_Stop(server);
  Srv_Destroy(&server);
  return 0;
}
