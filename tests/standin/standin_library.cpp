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
// fault=1 (an access violation inside the call), throw=1 (a C++ exception),
// abort=1 (abort(), as the C library ends a process whose heap it finds
// broken), doublefree=1 (a block freed twice, which the C library may find
// then or later), delay=MS (a pause before the call answers).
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
