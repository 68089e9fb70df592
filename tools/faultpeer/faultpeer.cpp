// faultpeer: a PLC that misbehaves, on port 102 of the given address, for the
// fault tests. It answers as a real PLC would (by relaying to a plcsim at
// BACKEND) up to the point its mode breaks the conversation:
//
//   silent     accepts TCP and never answers
//   close      closes right after the ISO connection request
//   reset      answers the ISO connection request, then resets the connection
//   stall      answers the S7 set-up, then never answers the CP-limits read
//   random     answers every request with random bytes
//   truncated  sends half of the S7 set-up answer, then nothing more
//   oversized  answers the CP-limits read with a frame of 65000 bytes
//
//   faultpeer ADDRESS MODE SECONDS [BACKEND]
// Prints one line when it listens; stops after SECONDS, or on SIGTERM/SIGINT.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> stopping{false};

void onSignal(int) { stopping = true; }

int listenOn(const std::string& address, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) return -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int connectTo(const std::string& address, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &at.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Waits up to `ms` for the socket to be readable; false when stopping or timed out.
bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopping && std::chrono::steady_clock::now() < end) {
    if (poll(&p, 1, 100) > 0) return true;
  }
  return false;
}

// One ISO-on-TCP frame: the TPKT header of 4 bytes gives the whole length.
bool readFrame(int fd, std::vector<uint8_t>& frame) {
  frame.assign(4, 0);
  std::size_t have = 0;
  while (have < frame.size()) {
    if (!readable(fd, 60000)) return false;
    const ssize_t n = read(fd, frame.data() + have, frame.size() - have);
    if (n <= 0) return false;
    have += static_cast<std::size_t>(n);
    if (have == 4) frame.resize(std::max<std::size_t>(4, (frame[2] << 8) | frame[3]));
  }
  return true;
}

void writeAll(int fd, const std::vector<uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

bool isCpInfoRead(const std::vector<uint8_t>& frame) {
  const uint8_t szl0131[] = {0xFF, 0x09, 0x00, 0x04, 0x01, 0x31};
  return std::search(frame.begin(), frame.end(), std::begin(szl0131), std::end(szl0131)) != frame.end();
}

void resetAndClose(int fd) {
  const linger hard{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(fd);
}

// Holds the connection without answering until the client leaves.
void holdSilently(int client) {
  std::vector<uint8_t> frame;
  while (readFrame(client, frame)) {
  }
}

void serve(int client, const std::string& mode, const std::string& backend) {
  std::vector<uint8_t> frame;
  if (mode == "silent") return holdSilently(client);
  if (mode == "random") {
    std::mt19937 random(static_cast<unsigned>(client) * 7919u);
    while (readFrame(client, frame)) {
      std::vector<uint8_t> noise(16 + random() % 200);
      for (auto& b : noise) b = static_cast<uint8_t>(random());
      writeAll(client, noise);
    }
    return;
  }
  if (mode == "close") {
    readFrame(client, frame);
    return;
  }
  const int server = backend.empty() ? -1 : connectTo(backend, 102);
  if (server < 0) {
    std::fprintf(stderr, "faultpeer: no backend PLC at %s:102\n", backend.c_str());
    return;
  }
  for (int exchange = 1; readFrame(client, frame); ++exchange) {
    if (mode == "stall" && isCpInfoRead(frame)) break;
    writeAll(server, frame);
    std::vector<uint8_t> answer;
    if (!readFrame(server, answer)) break;
    if (mode == "reset" && exchange == 1) {
      writeAll(client, answer);
      close(server);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      resetAndClose(client);
      return;
    }
    if (mode == "truncated" && exchange == 2) {
      answer.resize(answer.size() / 2);
      writeAll(client, answer);
      break;
    }
    if (mode == "oversized" && isCpInfoRead(frame)) {
      answer.resize(65000, 0xA5);
      answer[2] = static_cast<uint8_t>(answer.size() >> 8);
      answer[3] = static_cast<uint8_t>(answer.size());
    }
    writeAll(client, answer);
  }
  close(server);
  holdSilently(client);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: faultpeer ADDRESS MODE SECONDS [BACKEND]\n");
    return 2;
  }
  const std::string address = argv[1], mode = argv[2];
  const int seconds = std::atoi(argv[3]);
  const std::string backend = argc == 5 ? argv[4] : "";
  const std::string modes[] = {"silent", "close", "reset", "stall", "random", "truncated", "oversized"};
  if (std::find(std::begin(modes), std::end(modes), mode) == std::end(modes) || seconds <= 0) {
    std::fprintf(stderr, "faultpeer: unknown mode %s or run time %s\n", mode.c_str(), argv[3]);
    return 2;
  }
  signal(SIGTERM, onSignal);
  signal(SIGINT, onSignal);
  signal(SIGPIPE, SIG_IGN);
  const int listener = listenOn(address, 102);
  if (listener < 0) {
    std::fprintf(stderr, "faultpeer: cannot listen on %s:102: %s\n", address.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("faultpeer: %s on %s:102\n", mode.c_str(), address.c_str());
  std::fflush(stdout);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> clients;
  while (!stopping && std::chrono::steady_clock::now() < end) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    clients.emplace_back([client, mode, backend] {
      serve(client, mode, backend);
      close(client);
    });
  }
  stopping = true;
  close(listener);
  for (auto& t : clients) t.join();
  return 0;
}
