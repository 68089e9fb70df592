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
//   fragments  answers the S7 set-up with 55 fragments of 47 bytes, each with
//              its end-of-TPDU bit clear, then one of 1600 bytes that ends it:
//              more than an answer's buffer of 4096 bytes (a library that
//              adds the running total to its write pointer writes far past it)
//   szl-slices answers the CP-limits read, and each read of its next slice,
//              with a slice of 4000 bytes that says more data follows
//   junk-at-connect  answers the ISO connection request with a TPKT header of
//              length 65535 and 4096 bytes (8 x 512) of junk, then nothing
//   junk-at-disconnect  answers as a PLC does, with 512 stray bytes after the
//              CP-limits answer, then nothing more
//   slow-fragments  sends 63 empty fragments 2.7 s apart before each S7 answer
//   szl-length-N  answers the CP-limits read with an SZL data length of N
//              (0 to 7) and only the N bytes it announces
//   status-length-11  answers the CPU-status read with an SZL data length of
//              11, too short for the status byte
//   order-code-length-29  answers the order-code read with an SZL data
//              length of 29, too short for the order number
//   values-overlong  answers a read of values with its first item's data
//              length as 8191 bytes, far more than the answer holds and the
//              item asked for
//   trickle    answers as a PLC does, but sends each answer one byte at a
//              time, 2 ms apart, each byte in a segment of its own
//   late-values  grants a PDU of 40 bytes in the S7 set-up answer (so a read
//              of values holds two double words), and sends the answer to the
//              first read of values 3.5 s late, after the client's receive
//              time-out
//   late-cp-info  sends the answer to the CP-limits read 3.5 s late
//   wrong-reference  answers every request after the S7 set-up with the PDU
//              reference of the request after it
//   wrong-function  answers each read of values as a write (function 0x05)
//   wrong-group  answers each SZL read in the clock's group (type/group 0x87)
//   wrong-subfunction  answers each SZL read with subfunction 0x02
//   wrong-szl  answers the CP-limits read with the CPU-status list's answer
//              and the CPU-status read with the CP-limits list's (it asks the
//              backend for the other list)
//   read-refused  answers each read of values with an acknowledgement without
//              parameters that refuses it (error 0x8104), as a CPU does
//   short-item  answers a read of values whose first item is a double word
//              with 2 of its 4 bytes (data length 16 bits)
//   long-item  answers a read of values with 4 bytes more for its first item
//              (a byte, word or double word) than it asked for
//   item-code-0  answers a read of values with return code 0x00 for its first
//              item, and no data for it
//   bit-as-bytes  answers a read of values whose first item is a bit with
//              transport size 0x04 for it (a length in bits) instead of 0x03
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
  for (auto now = std::chrono::steady_clock::now(); !stopping && now < end; now = std::chrono::steady_clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    if (poll(&p, 1, static_cast<int>(std::min<long long>(100, left + 1))) > 0) return true;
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

// Whether the frame is a read of the SZL with this ID.
bool isSzlRead(const std::vector<uint8_t>& frame, uint16_t id) {
  const uint8_t request[] = {0xFF, 0x09, 0x00, 0x04, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
  return std::search(frame.begin(), frame.end(), std::begin(request), std::end(request)) != frame.end();
}

bool isCpInfoRead(const std::vector<uint8_t>& frame) { return isSzlRead(frame, 0x0131); }

// Makes a read of one SZL a read of another: its ID and index.
void askForSzl(std::vector<uint8_t>& frame, uint16_t id, uint16_t index) {
  const uint8_t request[] = {0xFF, 0x09, 0x00, 0x04};
  const auto at = std::search(frame.begin(), frame.end(), std::begin(request), std::end(request));
  if (frame.end() - at < 8) return;
  at[4] = static_cast<uint8_t>(id >> 8), at[5] = static_cast<uint8_t>(id);
  at[6] = static_cast<uint8_t>(index >> 8), at[7] = static_cast<uint8_t>(index);
}

// Whether the frame is a job that reads variables (S7 function 0x04).
bool isValuesRead(const std::vector<uint8_t>& frame) {
  return frame.size() > 18 && frame[8] == 0x01 && frame[7 + 10] == 0x04;
}

// The first item of an answer to a read of values: return code, transport size, data length.
constexpr std::size_t kFirstValueItem = 7 + 12 + 2;
constexpr std::size_t kValueItemCount = 7 + 12 + 1;  // the answer's parameters: function, item count

// The bytes of data that the first item of an answer to a read of values holds,
// by its transport size (0x03, 0x07, 0x09 give the length in bytes, others in bits).
std::size_t firstItemBytes(const std::vector<uint8_t>& answer) {
  const uint8_t size = answer[kFirstValueItem + 1];
  const std::size_t length = (answer[kFirstValueItem + 2] << 8) | answer[kFirstValueItem + 3];
  return size == 0x03 || size == 0x07 || size == 0x09 ? length : length / 8;
}

bool hasFirstValueItem(const std::vector<uint8_t>& answer) {
  return answer.size() >= kFirstValueItem + 4 && answer[8] == 0x03 && answer[kFirstValueItem] == 0xFF &&
         answer.size() >= kFirstValueItem + 4 + firstItemBytes(answer);
}

// The S7 header's PDU reference, the function of an acknowledgement's parameters,
// and the type/group and subfunction of a user-data answer's.
constexpr std::size_t kReference = 7 + 4, kAnswerFunction = 7 + 12, kTypeGroup = 7 + 10 + 5, kSubfunction = 7 + 10 + 6;

// The S7 set-up answer (ack data of function 0xF0) and where it grants the PDU length.
constexpr std::size_t kSetupFunction = kAnswerFunction, kGrantedPdu = 7 + 12 + 6;

bool isSetupAnswer(const std::vector<uint8_t>& frame) {
  return frame.size() >= kGrantedPdu + 2 && frame[8] == 0x03 && frame[kSetupFunction] == 0xF0;
}

// Offsets in a frame of the S7 user-data answer to an SZL read: the TPKT and
// COTP headers (7 bytes), the S7 header (10), the parameters (12), the data.
constexpr std::size_t kS7DataLength = 7 + 8;      // S7 header: length of the data
constexpr std::size_t kMoreFollows = 7 + 10 + 9;  // parameters: last data unit (0) or more follow
constexpr std::size_t kSzlData = 7 + 10 + 12;     // data: Ret, TS, DLen, then (first slice) ID, Index
constexpr std::size_t kSzlRecord = kSzlData + 8;  // first slice: the SZL header and records

void putWord(std::vector<uint8_t>& frame, std::size_t at, std::size_t value) {
  frame[at] = static_cast<uint8_t>(value >> 8);
  frame[at + 1] = static_cast<uint8_t>(value);
}

// Sets the TPKT length and the S7 data length of an SZL answer frame.
void fitLengths(std::vector<uint8_t>& frame) {
  putWord(frame, 2, frame.size());
  putWord(frame, kS7DataLength, frame.size() - kSzlData);
}

// Sets the TPKT length and the S7 data length of an answer to a read of values.
void fitValuesLengths(std::vector<uint8_t>& answer) {
  putWord(answer, 2, answer.size());
  putWord(answer, kS7DataLength, answer.size() - kFirstValueItem);
}

// Gives the first item of an answer to a read of values the data length `length` and `bytes` bytes of data.
void resizeFirstItem(std::vector<uint8_t>& answer, std::size_t length, std::size_t bytes) {
  const std::size_t data = kFirstValueItem + 4, had = firstItemBytes(answer);
  if (bytes < had) answer.erase(answer.begin() + data + bytes, answer.begin() + data + had);
  else answer.insert(answer.begin() + data + had, bytes - had, 0xEE);
  putWord(answer, kFirstValueItem + 2, length);
  fitValuesLengths(answer);
}

bool isSzlAnswer(const std::vector<uint8_t>& frame) { return frame.size() >= kSzlRecord && frame[8] == 0x07; }

// The CP-limits answer as a first slice of `bytes` bytes of records that says more follow.
std::vector<uint8_t> firstSlice(std::vector<uint8_t> answer, std::size_t bytes) {
  answer.resize(kSzlRecord + bytes, 0x5A);
  answer[kMoreFollows] = 0x01;
  putWord(answer, kSzlData + 2, bytes + 4);
  fitLengths(answer);
  return answer;
}

// A following slice of `bytes` bytes, made from the first answer's headers,
// with the PDU reference of the request it answers.
std::vector<uint8_t> nextSlice(std::vector<uint8_t> answer, const std::vector<uint8_t>& request, std::size_t bytes) {
  std::copy(request.begin() + kReference, request.begin() + kReference + 2, answer.begin() + kReference);
  answer.resize(kSzlData + 4 + bytes, 0x5B);
  answer[kMoreFollows] = 0x01;
  putWord(answer, kSzlData + 2, bytes);
  fitLengths(answer);
  return answer;
}

// The CP-limits answer with an SZL data length of `length` and that many bytes after it.
std::vector<uint8_t> shortSzl(std::vector<uint8_t> answer, std::size_t length) {
  answer.resize(kSzlData + 4 + length);
  putWord(answer, kSzlData + 2, length);
  fitLengths(answer);
  return answer;
}

// One COTP data fragment carrying `payload` bytes of `fill`, with or without the end-of-TPDU bit.
std::vector<uint8_t> dataFragment(std::size_t payload, bool last, uint8_t fill) {
  std::vector<uint8_t> frame(7 + payload, fill);
  const uint8_t header[] = {0x03, 0x00, 0, 0, 0x02, 0xF0, static_cast<uint8_t>(last ? 0x80 : 0x00)};
  std::copy(std::begin(header), std::end(header), frame.begin());
  putWord(frame, 2, frame.size());
  return frame;
}

// Waits `ms` whatever the client does meanwhile; false when stopping.
bool pause(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopping && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !stopping;
}

// Waits `ms` unless the client speaks or leaves first; false when it did, or when stopping.
bool quietFor(int fd, int ms) { return !readable(fd, ms) && !stopping; }

// Sends the bytes one at a time, `ms` apart, each in a segment of its own;
// false when the client spoke or left meanwhile, or when stopping.
bool trickle(int fd, const std::vector<uint8_t>& bytes, int ms) {
  const int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && !quietFor(fd, ms)) return false;
    if (send(fd, &bytes[i], 1, MSG_NOSIGNAL) != 1) return false;
  }
  return true;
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
  if (mode == "junk-at-connect") {
    if (!readFrame(client, frame)) return;
    std::vector<uint8_t> junk = {0x03, 0x00, 0xFF, 0xFF};
    junk.resize(4 + 8 * 512, 0xEE);
    writeAll(client, junk);
    return holdSilently(client);
  }
  const int server = backend.empty() ? -1 : connectTo(backend, 102);
  if (server < 0) {
    std::fprintf(stderr, "faultpeer: no backend PLC at %s:102\n", backend.c_str());
    return;
  }
  std::vector<uint8_t> cpAnswer;  // szl-slices: the first slice, the model of the next ones
  bool valuesAnswered = false;     // late-values: the first read of values has had its answer
  for (int exchange = 1; readFrame(client, frame); ++exchange) {
    if (mode == "stall" && isCpInfoRead(frame)) break;
    if (mode == "read-refused" && isValuesRead(frame)) {
      // An acknowledgement (ROSCTR 2) of the request's reference: no parameters, error class 0x81, code 0x04.
      std::vector<uint8_t> refusal = {0x03, 0x00, 0x00, 0x13, 0x02, 0xF0, 0x80, 0x32, 0x02, 0x00, 0x00,
                                      frame[kReference], frame[kReference + 1], 0x00, 0x00, 0x00, 0x00, 0x81, 0x04};
      writeAll(client, refusal);
      continue;
    }
    if (mode == "wrong-szl" && isSzlRead(frame, 0x0424)) askForSzl(frame, 0x0131, 0x0001);
    else if (mode == "wrong-szl" && isCpInfoRead(frame)) askForSzl(frame, 0x0424, 0x0000);
    if (mode == "szl-slices" && !cpAnswer.empty()) {
      writeAll(client, nextSlice(cpAnswer, frame, 4000));
      continue;
    }
    writeAll(server, frame);
    std::vector<uint8_t> answer;
    if (!readFrame(server, answer)) break;
    if (mode == "fragments" && exchange == 2) {
      for (int i = 0; i < 55; ++i) writeAll(client, dataFragment(47, false, 0xC3));
      writeAll(client, dataFragment(1600, true, 0xC3));
      break;
    }
    if (mode == "slow-fragments" && exchange >= 2) {
      bool stillThere = true;
      for (int i = 0; i < 63 && stillThere; ++i) {
        writeAll(client, dataFragment(0, false, 0));
        stillThere = quietFor(client, 2700);
      }
      if (!stillThere) break;
    }
    if (isCpInfoRead(frame) && isSzlAnswer(answer)) {
      if (mode == "szl-slices") answer = cpAnswer = firstSlice(answer, 4000);
      if (mode.starts_with("szl-length-")) answer = shortSzl(answer, std::stoul(mode.substr(11)));
      if (mode == "junk-at-disconnect") answer.resize(answer.size() + 512, 0xEE);
    }
    if (mode == "status-length-11" && isSzlRead(frame, 0x0424) && isSzlAnswer(answer)) answer = shortSzl(answer, 11);
    if (mode == "values-overlong" && isValuesRead(frame) && answer.size() >= kFirstValueItem + 4)
      putWord(answer, kFirstValueItem + 2, 8191 * 8);  // in bits, as a byte item's length is given
    if (isValuesRead(frame) && hasFirstValueItem(answer)) {
      const uint8_t size = answer[kFirstValueItem + 1];
      const std::size_t bytes = firstItemBytes(answer);
      if (mode == "short-item" && size == 0x04 && bytes == 4) resizeFirstItem(answer, 2 * 8, 2);
      if (mode == "long-item" && size == 0x04 && bytes % 2 == 0) resizeFirstItem(answer, (bytes + 4) * 8, bytes + 4);
      if (mode == "item-code-0") {
        // An item's error carries no data: nor its fill byte, which only an odd count before another item has.
        resizeFirstItem(answer, 0, 0);
        if (bytes % 2 == 1 && answer[kValueItemCount] > 1) answer.erase(answer.begin() + kFirstValueItem + 4);
        answer[kFirstValueItem] = 0x00, answer[kFirstValueItem + 1] = 0x00;
        fitValuesLengths(answer);
      }
      if (mode == "bit-as-bytes" && size == 0x03) answer[kFirstValueItem + 1] = 0x04;
    }
    if (mode == "order-code-length-29" && isSzlRead(frame, 0x0011) && isSzlAnswer(answer))
      answer = shortSzl(answer, 29);
    if (mode == "late-values" && isSetupAnswer(answer)) putWord(answer, kGrantedPdu, 40);
    if (mode == "wrong-reference" && exchange >= 3 && answer.size() > kReference + 1) answer[kReference] += 1;
    if (mode == "wrong-function" && isValuesRead(frame) && answer.size() > kAnswerFunction)
      answer[kAnswerFunction] = 0x05;
    const bool szlAnswer = isSzlAnswer(answer) && answer[kTypeGroup] == 0x84;
    if (mode == "wrong-group" && szlAnswer) answer[kTypeGroup] = 0x87;
    if (mode == "wrong-subfunction" && szlAnswer) answer[kSubfunction] = 0x02;
    const bool late = (mode == "late-values" && isValuesRead(frame) && !valuesAnswered) ||
                      (mode == "late-cp-info" && isCpInfoRead(frame));
    if (isValuesRead(frame)) valuesAnswered = true;
    if (late && !pause(3500)) break;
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
    if (mode == "trickle") {
      if (!trickle(client, answer, 2)) break;
      continue;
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
  const std::string modes[] = {"silent",        "close",        "reset",        "stall",           "random",
                               "truncated",     "oversized",    "fragments",    "szl-slices",      "junk-at-connect",
                               "junk-at-disconnect", "slow-fragments", "szl-length-0", "szl-length-1", "szl-length-2",
                               "szl-length-3",  "szl-length-4", "szl-length-5", "szl-length-6",    "szl-length-7",
                               "status-length-11", "order-code-length-29", "values-overlong", "trickle",
                               "late-values",   "late-cp-info", "wrong-reference", "wrong-function", "wrong-group",
                               "wrong-subfunction", "wrong-szl", "read-refused", "short-item",     "long-item",
                               "item-code-0",   "bit-as-bytes"};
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
