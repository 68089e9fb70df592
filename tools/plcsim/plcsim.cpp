// plcsim: one simulated S7 CPU, served by the Snap7 library's server on port
// 102 of the given address, until SIGTERM or SIGINT, or until the optional run
// time (seconds) is over. Prints one line once it listens; SIGUSR1 prints the
// number of clients connected and, on a line of its own, the requests answered
// so far (system status lists, clock reads, variables read: each item of a
// request counts); the last line says how many were still connected
// once the server has noticed the connections closed just before (at most 3 s).
// With "stop" its CPU is in STOP, else in RUN; with "pdu=N" it grants a PDU of
// N bytes whatever the client asks; with "port=N" it listens on port N.
//
// Its memory holds fixed values of every type, for the value lines of the
// tests and the demo (big-endian, as a PLC stores them):
//   DB10   DBX0.1 and DBX0.3 set, DBX0.0 and DBX0.2 clear   DBB1 200 (SINT -56)
//          DBW2 INT -1234      DBD4 REAL 21.5       DBD8 UDINT 4000000000
//          DBD12 DINT -123456  DBD16 REAL 0.1       DBW20 WORD 40000
//          DBD24 TIME -2500 ms DBD28 REAL NaN       DBD32 REAL infinite   (64 bytes)
//   M      M0.0 and M0.7 set   MW20 INT 1500        MD24 DINT 123456789   (64 bytes)
//   I (E)  I0.3 set            IB2 0x55             IW4 4660              (16 bytes)
//   Q (A)  Q0.0 set            QW2 500                                    (16 bytes)
//   DB1, a LOGO!'s V memory: V0.2 set, VB10 42, VW20 777, VD30 REAL 98.6  (1024 bytes)
//          VB100 DT 2026-12-17 08:14:22.500
//   DB20   the types beyond the double word                                (512 bytes)
//          DBB0 DT an hour before the clock, at .500 s   DBB8 DTL 90 s before it
//          DBB20 LDT 600 s after it   (the three kept so as the clock runs on)
//          DBB28 DATE 2026-12-17      DBW30 S5TIME 127 s    DBD32 TOD 08:14:22.500
//          DBB36 LTIME 1.5 ms         DBB44 STRING[20] "Brot 500"
//          DBB66 WSTRING[10] "Ωmega 水"  DBB90 CHAR "ä"  DBB92 WCHAR "水"
//          DBW94 INT 13824 (an analog value, half of 27648)
//          DBB96 LREAL 123456789.123456789   DBB104 LINT -9007199254740993
//          DBB112 ULINT 18446744073709551615 DBB120 LWORD 16#0123456789ABCDEF
//          DBB128 DT of month 13      DBB136 STRING[4] of actual length 9
//          DBB144 LREAL NaN           DBB152 STRING[254] of 240 characters, "0123456789" again and again
//   C (Z)  C4 BCD 42, C8 16#1000 (beyond 999)        T      T4 an S5 time of 15 s
//          (the library's server serves counter and timer n from byte n / 2 of its area)
// No other data block exists.
//
//   plcsim ADDRESS [SECONDS] [stop] [pdu=N] [port=N]
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <string_view>
#include <string>
#include <vector>

#include "plc/snap7_api.h"

using velkast::snap7::Object;

namespace {

// The simulated CPU's memory, which the server reads while it runs.
struct Memory {
  uint8_t Db10[64] = {};
  uint8_t Db1[1024] = {};
  uint8_t Markers[64] = {};
  uint8_t Inputs[16] = {};
  uint8_t Outputs[16] = {};
  uint8_t Db20[512] = {};
  uint8_t Counters[64] = {};
  uint8_t Timers[64] = {};
};

uint8_t bcd(int value) { return static_cast<uint8_t>(value / 10 << 4 | value % 10); }

// The local time `offset` seconds from now, as the server's clock gives it.
std::tm localAt(std::time_t now, long offset) {
  const std::time_t at = now + offset;
  std::tm local{};
  localtime_r(&at, &local);
  return local;
}

void put(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// DB20's time stamps, a fixed distance from the clock at `now`.
void stamp(Memory& m, std::time_t now) {
  const std::tm dt = localAt(now, -3600);
  const uint8_t dtBytes[8] = {bcd(dt.tm_year % 100), bcd(dt.tm_mon + 1), bcd(dt.tm_mday), bcd(dt.tm_hour),
                              bcd(dt.tm_min), bcd(dt.tm_sec), 0x50, static_cast<uint8_t>(dt.tm_wday + 1)};
  std::copy(dtBytes, dtBytes + 8, m.Db20);
  const std::tm dtl = localAt(now, -90);
  put(m.Db20 + 8, static_cast<uint32_t>(dtl.tm_year + 1900), 2);
  const uint8_t dtlBytes[6] = {static_cast<uint8_t>(dtl.tm_mon + 1), static_cast<uint8_t>(dtl.tm_mday),
                               static_cast<uint8_t>(dtl.tm_wday + 1), static_cast<uint8_t>(dtl.tm_hour),
                               static_cast<uint8_t>(dtl.tm_min), static_cast<uint8_t>(dtl.tm_sec)};
  std::copy(dtlBytes, dtlBytes + 6, m.Db20 + 10);
  put(m.Db20 + 16, 0, 4);
  std::tm ldt = localAt(now, 600);
  const uint64_t nanoseconds = static_cast<uint64_t>(timegm(&ldt)) * 1000000000u;
  put(m.Db20 + 20, static_cast<uint32_t>(nanoseconds >> 32), 4);
  put(m.Db20 + 24, static_cast<uint32_t>(nanoseconds), 4);
}

void put64(uint8_t* at, uint64_t value) {
  put(at, static_cast<uint32_t>(value >> 32), 4);
  put(at + 4, static_cast<uint32_t>(value), 4);
}

void putText(uint8_t* at, std::string_view bytes) { std::copy(bytes.begin(), bytes.end(), at); }

void fill(Memory& m) {
  m.Db10[0] = 0x0A;
  m.Db10[1] = 200;
  put(m.Db10 + 2, static_cast<uint16_t>(-1234), 2);
  put(m.Db10 + 4, 0x41AC0000, 4);  // 21.5
  put(m.Db10 + 8, 4000000000u, 4);
  put(m.Db10 + 12, static_cast<uint32_t>(-123456), 4);
  put(m.Db10 + 16, 0x3DCCCCCD, 4);  // 0.1
  put(m.Db10 + 20, 40000, 2);
  put(m.Db10 + 24, static_cast<uint32_t>(-2500), 4);
  put(m.Db10 + 28, 0x7FC00000, 4);  // NaN
  put(m.Db10 + 32, 0x7F800000, 4);  // infinite
  m.Markers[0] = 0x81;
  put(m.Markers + 20, 1500, 2);
  put(m.Markers + 24, 123456789, 4);
  m.Inputs[0] = 0x08;
  m.Inputs[2] = 0x55;
  put(m.Inputs + 4, 4660, 2);
  m.Outputs[0] = 0x01;
  put(m.Outputs + 2, 500, 2);
  m.Db1[0] = 0x04;
  m.Db1[10] = 42;
  put(m.Db1 + 20, 777, 2);
  put(m.Db1 + 30, 0x42C53333, 4);  // 98.6
  putText(m.Db1 + 100, std::string_view("\x26\x12\x17\x08\x14\x22\x50\x05", 8));
  stamp(m, std::time(nullptr));
  put(m.Db20 + 28, 13499, 2);  // 2026-12-17
  put(m.Db20 + 30, 0x2127, 2);
  put(m.Db20 + 32, 29662500, 4);
  put64(m.Db20 + 36, 1500000);
  putText(m.Db20 + 44, std::string_view("\x14\x08" "Brot 500", 10));
  // WSTRING[10]: maximum and actual length words, then UTF-16BE "Ωmega 水"
  putText(m.Db20 + 66, std::string_view("\0\x0A\0\x07\x03\xA9\0m\0e\0g\0a\0 \x6C\x34", 18));
  m.Db20[90] = 0xE4;
  put(m.Db20 + 92, 0x6C34, 2);
  put(m.Db20 + 94, 13824, 2);
  put64(m.Db20 + 96, 0x419D6F34547E6B75);  // 123456789.123456789
  put64(m.Db20 + 104, static_cast<uint64_t>(-9007199254740993));
  put64(m.Db20 + 112, 18446744073709551615u);
  put64(m.Db20 + 120, 0x0123456789ABCDEF);
  putText(m.Db20 + 128, std::string_view("\x26\x13\x17\x08\x14\x22\x50\x04", 8));
  putText(m.Db20 + 136, std::string_view("\x04\x09" "ABCD", 6));
  put64(m.Db20 + 144, 0x7FF8000000000000);  // NaN
  m.Db20[152] = 254;
  m.Db20[153] = 240;
  for (int i = 0; i < 240; ++i) m.Db20[154 + i] = static_cast<uint8_t>('0' + i % 10);
  put(m.Counters + 4 / 2, 0x0042, 2);
  put(m.Counters + 8 / 2, 0x1000, 2);
  put(m.Timers + 4 / 2, 0x1150, 2);
}

// The requests the server has answered, counted on its threads.
struct Served {
  std::atomic<long> Lists{0};
  std::atomic<long> Clocks{0};
  std::atomic<long> Variables{0};
};

void count(void* user, velkast::snap7::ServerEvent* event, int32_t) {
  namespace snap7 = velkast::snap7;
  auto& served = *static_cast<Served*>(user);
  if (event->Code == snap7::kEventReadSzl) ++served.Lists;
  else if (event->Code == snap7::kEventClock) ++served.Clocks;
  else if (event->Code == snap7::kEventDataRead) ++served.Variables;
}

int clientCount(Object server) {
  int32_t serverStatus = 0, cpuStatus = 0, clients = 0;
  Srv_GetStatus(server, &serverStatus, &cpuStatus, &clients);
  return clients;
}

}  // namespace

int main(int argc, char** argv) {
  bool stopped = false;
  long pdu = 0;
  long port = 102;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "stop") stopped = true;
    else if (word.rfind("pdu=", 0) == 0) pdu = std::strtol(word.c_str() + 4, nullptr, 10);
    else if (word.rfind("port=", 0) == 0) port = std::strtol(word.c_str() + 5, nullptr, 10);
    else rest.push_back(word);
  }
  if (rest.empty() || rest.size() > 2) {
    std::fprintf(stderr, "usage: plcsim ADDRESS [SECONDS] [stop] [pdu=N] [port=N]\n");
    return 2;
  }
  const std::string address = rest[0];
  long seconds = 0;
  if (rest.size() == 2) {
    char* end = nullptr;
    seconds = std::strtol(rest[1].c_str(), &end, 10);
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

  namespace snap7 = velkast::snap7;
  Object server = Srv_Create();
  Srv_SetCpuStatus(server, stopped ? snap7::kCpuStop : snap7::kCpuRun);
  static Memory memory;  // read by the server's threads until the process ends
  fill(memory);
  static Served served;  // counted by the server's threads until the process ends
  Srv_SetEventsCallback(server, count, &served);
  Srv_RegisterArea(server, snap7::kServerDataBlock, 10, memory.Db10, sizeof memory.Db10);
  Srv_RegisterArea(server, snap7::kServerDataBlock, 1, memory.Db1, sizeof memory.Db1);
  Srv_RegisterArea(server, snap7::kServerMarkers, 0, memory.Markers, sizeof memory.Markers);
  Srv_RegisterArea(server, snap7::kServerInputs, 0, memory.Inputs, sizeof memory.Inputs);
  Srv_RegisterArea(server, snap7::kServerOutputs, 0, memory.Outputs, sizeof memory.Outputs);
  Srv_RegisterArea(server, snap7::kServerDataBlock, 20, memory.Db20, sizeof memory.Db20);
  Srv_RegisterArea(server, snap7::kServerCounters, 0, memory.Counters, sizeof memory.Counters);
  Srv_RegisterArea(server, snap7::kServerTimers, 0, memory.Timers, sizeof memory.Timers);
  if (pdu > 0) {
    int32_t granted = static_cast<int32_t>(pdu);
    if (Srv_SetParam(server, snap7::kServerPduLength, &granted) != 0) {
      std::fprintf(stderr, "plcsim: a PDU of %ld bytes cannot be granted\n", pdu);
      return 2;
    }
  }
  if (port < 1 || port > 65535) {
    std::fprintf(stderr, "plcsim: port %ld is no port\n", port);
    return 2;
  }
  uint16_t localPort = static_cast<uint16_t>(port);
  if (port != 102 && Srv_SetParam(server, snap7::kServerLocalPort, &localPort) != 0) {
    std::fprintf(stderr, "plcsim: cannot listen on port %ld\n", port);
    return 2;
  }
  const int started = Srv_StartTo(server, address.c_str());
  if (started != 0) {
    char text[256] = {};
    Srv_ErrorText(started, text, sizeof text);
    std::fprintf(stderr, "plcsim: cannot listen on %s:%ld: %s\n", address.c_str(), port, text);
    Srv_Destroy(&server);
    return 1;
  }
  std::printf("plcsim: listening on %s:%ld, CPU in %s%s\n", address.c_str(), port, stopped ? "STOP" : "RUN",
              pdu > 0 ? (", PDU " + std::to_string(pdu)).c_str() : "");
  std::fflush(stdout);

  const std::time_t deadline = seconds > 0 ? std::time(nullptr) + seconds : 0;
  std::time_t stamped = std::time(nullptr);
  for (;;) {
    // DB20's time stamps keep their distance from the clock, renewed as each second begins.
    timespec wait{0, 100'000'000};
    const int signal = sigtimedwait(&signals, nullptr, &wait);
    if (const std::time_t now = std::time(nullptr); now != stamped) {
      Srv_LockArea(server, snap7::kServerDataBlock, 20);
      stamp(memory, now);
      Srv_UnlockArea(server, snap7::kServerDataBlock, 20);
      stamped = now;
    }
    if (signal == SIGUSR1) {
      std::printf("plcsim: %d clients connected\n", clientCount(server));
      std::printf("plcsim: answered %ld system status lists, %ld clock reads, %ld variables\n", served.Lists.load(),
                  served.Clocks.load(), served.Variables.load());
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
