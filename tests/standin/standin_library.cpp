// A scripted stand-in for the S7 library, for the tests: it exports the
// client functions velkast uses and answers as its script says, logging every
// call. Only this library reads its two environment variables:
//   VELKAST_STANDIN_SCRIPT  a file of lines "Function key=value ..."; each call
//                           of a function takes that function's next line, and
//                           the defaults (a healthy simulated CPU) when none is left
//   VELKAST_STANDIN_LOG     a file that gets one line per call: name and arguments
// Keys: result=N (the call's result), connected=0|1 (the connection after a
// connect call), flag=N (Cli_GetConnected), pdu= connections= mpi= bus=
// (Cli_GetCpInfo), value=N (Cli_GetParam), requested= negotiated=
// (Cli_GetPduLength), status=N (Cli_GetPlcStatus), code=... (Cli_GetOrderCode,
// the rest of the line) and version=V1.V2.V3, text=... (Cli_ErrorText, the rest of the line;
// in both, %HH stands for the byte of hex value HH, so that a text may hold a line end),
// codes=N,N,... (Cli_ReadMultiVars: each item's own result, 0 for those not
// given; each item that reads well holds the byte 0x11 * its place, 1 to 20),
// list=HEX (Cli_ReadSZL: the list as a CPU sends it, its header of LENTHDR and
// N_DR big-endian, then its records; the stand-in turns the header into the
// host's byte order, as the library does) and size=N (the size it reports,
// whatever it wrote); without list= it answers the lists of a healthy CPU that
// the diagnostics read (0222 index 1, 0074, 0132 index 1 and 4, 00A0, see
// cannedList) and result 0x00C00000 (item not available) for any other,
// fault=1 (an access violation inside the call), throw=1 (a C++ exception),
// abort=1 (abort(), as the C library ends a process whose heap it finds
// broken), doublefree=1 (a block freed twice, which the C library may find
// then or later), delay=MS (a pause before the call answers).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "plc/snap7_api.h"

#ifdef _WIN32
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using Handle = velkast::snap7::Object;
using Step = std::map<std::string, std::string>;

struct Stand {
  bool loaded = false;
  std::map<std::string, std::deque<Step>> steps;
  bool connected = false;
};

// The text with each %HH replaced by the byte it names.
std::string unescaped(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      bytes.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return bytes;
}

Stand& stand() {
  static Stand instance;
  if (!instance.loaded) {
    instance.loaded = true;
    if (const char* path = std::getenv("VELKAST_STANDIN_SCRIPT")) {
      std::ifstream script(path);
      for (std::string line; std::getline(script, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string function, word;
        words >> function;
        Step step;
        while (words >> word) {
          const auto equals = word.find('=');
          if (equals == std::string::npos) continue;
          const std::string key = word.substr(0, equals);
          if (key == "text" || key == "code") {  // the rest of the line
            std::string rest;
            std::getline(words, rest);
            step[key] = unescaped(word.substr(equals + 1) + rest);
            break;
          }
          step[key] = word.substr(equals + 1);
        }
        instance.steps[function].push_back(step);
      }
    }
  }
  return instance;
}

void log(const std::string& line) {
  if (const char* path = std::getenv("VELKAST_STANDIN_LOG")) {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << line << "\n";
  }
}

// The function's next scripted step, after its delay and its fault if asked.
Step next(const std::string& function, const std::string& arguments = {}) {
  log(arguments.empty() ? function : function + " " + arguments);
  auto& queue = stand().steps[function];
  Step step;
  if (!queue.empty()) {
    step = queue.front();
    queue.pop_front();
  }
  if (step.count("delay")) std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step["delay"])));
  if (step.count("fault")) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  if (step.count("throw")) throw std::runtime_error("stand-in exception in " + function);
  if (step.count("abort")) std::abort();
  if (step.count("doublefree")) {
    char* volatile block = static_cast<char*>(std::malloc(40));
    std::free(block);
    std::free(block);
  }
  return step;
}

long number(const Step& step, const char* key, long fallback) {
  const auto found = step.find(key);
  return found == step.end() ? fallback : std::strtol(found->second.c_str(), nullptr, 0);
}

// The bytes a text of hex digits names, two digits each; a digit short of a pair is left out.
std::vector<uint8_t> hexBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The list a healthy CPU answers (as it sends it, header big-endian), or
// nothing for a list it lacks: OB1's cycle times (last 12 ms, shortest 3,
// longest 25), the LEDs (SF, STOP, FRCE, BUS1F and MAINT off, RUN on),
// communication status (14 free connections, 2 of them used), protection
// (level 1, mode switch RUN-P, checksums valid) and a diagnostic buffer of two
// entries, 16#4302 at 18.01.22 13:04:00.120 and 16#4301 just before.
std::string cannedList(int32_t id, int32_t index) {
  if (id == 0x0222 && index == 1)
    return "001C0001" "11030101C858" "000C" "0003" "0019" "2201181304000123" "0010" "0008" "00000000";
  if (id == 0x0074)
    return "00040006" "00010000" "00040100" "00050000" "00060000" "000B0000" "00150000";
  if (id == 0x0132 && index == 1)
    return "00280001" "0001" "0001" "0001" "0001" "0000" "0000" "0000" "000E" "0002" "0014"
           "0000000000000000000000000000000000000000";
  if (id == 0x0132 && index == 4)
    return "00280001" "0004" "0001" "0000" "0001" "0002" "0000" "0000" "5656" "1001337B" "020075F4"
           "00000000000000000000000000000000";
  if (id == 0x00A0)
    return "00140002" "4302FF68C700000008147714" "2201181304000123"
           "4301FF68C700000008147714" "2201181303599913";
  return {};
}

int32_t connectResult(const Step& step) {
  const int32_t result = static_cast<int32_t>(number(step, "result", 0));
  stand().connected = number(step, "connected", result == 0 ? 1 : 0) != 0;
  return result;
}

}  // namespace

STANDIN_EXPORT Handle Cli_Create() {
  next("Cli_Create");
  return 0x5117;
}

STANDIN_EXPORT void Cli_Destroy(Handle* client) {
  next("Cli_Destroy");
  *client = 0;
}

STANDIN_EXPORT int32_t Cli_SetConnectionType(Handle, uint16_t type) {
  return static_cast<int32_t>(number(next("Cli_SetConnectionType", std::to_string(type)), "result", 0));
}

STANDIN_EXPORT int32_t Cli_ConnectTo(Handle, const char* address, int32_t rack, int32_t slot) {
  return connectResult(
      next("Cli_ConnectTo", std::string(address) + " " + std::to_string(rack) + " " + std::to_string(slot)));
}

STANDIN_EXPORT int32_t Cli_SetConnectionParams(Handle, const char* address, uint16_t local, uint16_t remote) {
  return static_cast<int32_t>(number(
      next("Cli_SetConnectionParams", std::string(address) + " " + std::to_string(local) + " " + std::to_string(remote)),
      "result", 0));
}

STANDIN_EXPORT int32_t Cli_Connect(Handle) { return connectResult(next("Cli_Connect")); }

STANDIN_EXPORT int32_t Cli_GetConnected(Handle, int32_t* flag) {
  const Step step = next("Cli_GetConnected");
  *flag = static_cast<int32_t>(number(step, "flag", stand().connected ? 1 : 0));
  return static_cast<int32_t>(number(step, "result", 0));
}

STANDIN_EXPORT int32_t Cli_GetPduLength(Handle, int32_t* requested, int32_t* negotiated) {
  const Step step = next("Cli_GetPduLength");
  *requested = static_cast<int32_t>(number(step, "requested", 480));
  *negotiated = static_cast<int32_t>(number(step, "negotiated", 480));
  return static_cast<int32_t>(number(step, "result", 0));
}

STANDIN_EXPORT int32_t Cli_GetPlcDateTime(Handle, velkast::snap7::DateTime* fields) {
  const Step step = next("Cli_GetPlcDateTime");
  *fields = {};  // 18.01.22 13:05:09
  fields->Second = 9;
  fields->Minute = 5;
  fields->Hour = 13;
  fields->Day = 18;
  fields->Year = 122;
  return static_cast<int32_t>(number(step, "result", 0));
}

STANDIN_EXPORT int32_t Cli_GetCpInfo(Handle, velkast::snap7::CpInfo* info) {
  const Step step = next("Cli_GetCpInfo");
  info->MaxPduLength = static_cast<int32_t>(number(step, "pdu", 2048));
  info->MaxConnections = static_cast<int32_t>(number(step, "connections", 1024));
  info->MaxMpiRate = static_cast<int32_t>(number(step, "mpi", 12000000));
  info->MaxBusRate = static_cast<int32_t>(number(step, "bus", 187500));
  return static_cast<int32_t>(number(step, "result", 0));
}

STANDIN_EXPORT int32_t Cli_GetPlcStatus(Handle, int32_t* status) {
  const Step step = next("Cli_GetPlcStatus");
  *status = static_cast<int32_t>(number(step, "status", 8));
  return static_cast<int32_t>(number(step, "result", 0));
}

STANDIN_EXPORT int32_t Cli_GetOrderCode(Handle, velkast::snap7::OrderCode* record) {
  const Step step = next("Cli_GetOrderCode");
  const auto code = step.find("code");
  *record = {};
  std::snprintf(record->Code, sizeof record->Code, "%s", code == step.end() ? "6ES7 315-2EH14-0AB0 " : code->second.c_str());
  const auto version = step.find("version");
  unsigned v[3] = {3, 2, 6};
  if (version != step.end()) std::sscanf(version->second.c_str(), "%u.%u.%u", &v[0], &v[1], &v[2]);
  record->V1 = static_cast<uint8_t>(v[0]);
  record->V2 = static_cast<uint8_t>(v[1]);
  record->V3 = static_cast<uint8_t>(v[2]);
  return static_cast<int32_t>(number(step, "result", 0));
}

STANDIN_EXPORT int32_t Cli_SetParam(Handle, int32_t parameter, void* value) {
  uint32_t v = 0;
  if (parameter == velkast::snap7::kRemotePort) v = *static_cast<const uint16_t*>(value);
  else v = static_cast<uint32_t>(*static_cast<const int32_t*>(value));
  const Step step = next("Cli_SetParam", std::to_string(parameter) + " " + std::to_string(v));
  return static_cast<int32_t>(number(step, "result", 0));
}

STANDIN_EXPORT int32_t Cli_GetParam(Handle, int32_t parameter, void* value) {
  const Step step = next("Cli_GetParam", std::to_string(parameter));
  const int32_t result = static_cast<int32_t>(number(step, "result", 0));
  if (result != 0) return result;
  static const long defaults[] = {0, 0, 102, 750, 10, 3000, 100, 256, 0, 256, 480};
  const long fallback = parameter >= 2 && parameter <= 10 ? defaults[parameter] : 0;
  const uint32_t v = static_cast<uint32_t>(number(step, "value", fallback));
  const bool wide = parameter >= 3 && parameter <= 6 ? true : parameter == 10;
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 24)};
  std::memcpy(value, bytes, wide ? 4 : 2);
  return 0;
}

STANDIN_EXPORT int32_t Cli_ReadMultiVars(Handle, velkast::snap7::DataItem* items, int32_t count) {
  std::string arguments = std::to_string(count);
  char item[64];
  for (int32_t i = 0; i < count; ++i) {
    std::snprintf(item, sizeof item, " %X:%d:%d:%d:%d", items[i].Area, items[i].DataBlock, items[i].WordLen,
                  items[i].Start, items[i].Amount);
    arguments += item;
  }
  const Step step = next("Cli_ReadMultiVars", arguments);
  const int32_t result = static_cast<int32_t>(number(step, "result", 0));
  if (result != 0) return result;
  std::istringstream codes(step.count("codes") ? step.at("codes") : std::string());
  for (int32_t i = 0; i < count; ++i) {
    std::string code;
    if (!std::getline(codes, code, ',')) code = "0";
    items[i].Result = static_cast<int32_t>(std::strtol(code.c_str(), nullptr, 0));
    if (items[i].Result == 0) std::memset(items[i].Data, 0x11 * (i + 1), static_cast<std::size_t>(items[i].Amount));
  }
  return 0;
}

STANDIN_EXPORT int32_t Cli_ErrorText(int32_t code, char* text, int32_t size) {
  const Step step = next("Cli_ErrorText", std::to_string(code));
  const auto found = step.find("text");
  char message[64];
  std::snprintf(message, sizeof message, "Stand-in error %d", code);
  std::snprintf(text, static_cast<size_t>(size), "%s", found == step.end() ? message : found->second.c_str());
  return static_cast<int32_t>(number(step, "result", 0));
}

STANDIN_EXPORT int32_t Cli_Disconnect(Handle) {
  next("Cli_Disconnect");
  stand().connected = false;
  return 0;
}

STANDIN_EXPORT int32_t Cli_ReadSZL(Handle, int32_t id, int32_t index, velkast::snap7::Szl* list, int32_t* size) {
  char arguments[48];
  std::snprintf(arguments, sizeof arguments, "%04X %04X %d", static_cast<unsigned>(id), static_cast<unsigned>(index),
                *size);
  const Step step = next("Cli_ReadSZL", arguments);
  const int32_t result = static_cast<int32_t>(number(step, "result", 0));
  if (result != 0) return result;
  const auto scripted = step.find("list");
  const std::string text = scripted != step.end() ? scripted->second : cannedList(id, index);
  if (text.empty()) return 0x00C00000;
  std::vector<uint8_t> bytes = hexBytes(text);
  if (bytes.size() >= 4) {  // the header in the host's byte order, as the library gives it
    const uint16_t header[2] = {static_cast<uint16_t>(bytes[0] << 8 | bytes[1]),
                                static_cast<uint16_t>(bytes[2] << 8 | bytes[3])};
    std::memcpy(bytes.data(), header, sizeof header);
  }
  const std::size_t written = std::min(bytes.size(), static_cast<std::size_t>(*size > 0 ? *size : 0));
  std::memcpy(list, bytes.data(), written);
  *size = static_cast<int32_t>(number(step, "size", static_cast<long>(written)));
  return 0;
}
