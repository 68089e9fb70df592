// TS7Client: the run's one S7 client, over the Snap7 library loaded at run time.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/platform.h"

namespace velkast {

// The communication processor's limits, as Cli_GetCpInfo fills them.
struct CpInfo {
  int32_t MaxPduLength = 0;
  int32_t MaxConnections = 0;
  int32_t MaxMpiRate = 0;
  int32_t MaxBusRate = 0;
};

// The CPU's order code and version, as Cli_GetOrderCode fills them.
struct OrderCode {
  char Code[21] = {};  // the order number, ended by a zero byte
  uint8_t V1 = 0;      // version V1.V2.V3
  uint8_t V2 = 0;
  uint8_t V3 = 0;
};

// The PLC clock as Cli_GetPlcDateTime fills it: the C library's tm layout.
struct PlcDateTimeRecord {
  int32_t Second = 0;
  int32_t Minute = 0;
  int32_t Hour = 0;
  int32_t Day = 0;    // 1 to 31
  int32_t Month = 0;  // 0 to 11
  int32_t Year = 0;   // years since 1900
  int32_t Unread[3] = {};
};

// The record as a date-time value (days since 30.12.1899, the time of day as
// the fraction); the zero value when it names no valid Gregorian date and time.
double plcDateTimeValue(const PlcDateTimeRecord& record);

// Raised by a TS7Client call when the library faulted inside it (an access
// violation or the like) or let an exception out of it; the library's state
// can no longer be trusted. what() is "SPS Library fault in " + the function.
struct LibraryFault : std::runtime_error {
  explicit LibraryFault(const char* function) : std::runtime_error(std::string("SPS Library fault in ") + function) {}
};

// Holds the loaded library and the client handle, and forwards each call to
// the library function of the same purpose, guarded: a fault inside the
// library raises LibraryFault instead of ending the process. Not copyable; the
// library, once loaded, stays loaded until the process ends.
class TS7Client {
 public:
  TS7Client() = default;
  TS7Client(const TS7Client&) = delete;
  TS7Client& operator=(const TS7Client&) = delete;
  ~TS7Client();

  // Loads `fileName` (platform::libraryFileName() in the product) from
  // `folder`, else through the default search, and resolves every function the
  // client uses. On failure false, and `error` names the file and the reason
  // (a function it lacks, or the system's text).
  bool load(const std::string& folder, const std::string& fileName, std::string& error);
  bool loaded() const { return library_ != nullptr; }

  // Cli_Create; the handle is not tested.
  void create();
  // Cli_Destroy, once created; afterwards the client has no handle.
  void destroy();
  // Lets go of the client without Cli_Destroy, for a library that faulted:
  // it is not called for this client again.
  void abandon() { created_ = false; }

  void setConnectionType(uint16_t type);
  int32_t connectTo(const std::string& address, int32_t rack, int32_t slot);
  // Connected means Cli_GetConnected gave 0 and a flag that is not 0.
  bool connected();
  void setConnectionParams(const std::string& address, uint16_t localTsap, uint16_t remoteTsap);
  int32_t connect();
  // One Cli_GetPduLength call each, giving the requested or the negotiated
  // PDU length; 0 when the call fails.
  int32_t requestedPduLength();
  int32_t negotiatedPduLength();
  // Cli_GetPlcDateTime; on result 0 `value` becomes the converted clock.
  int32_t plcDateTime(double& value);
  int32_t cpInfo(CpInfo& info);
  // Cli_GetPlcStatus: 8 RUN, 4 STOP, 0 unknown.
  int32_t plcStatus(int32_t& status);
  int32_t orderCode(OrderCode& code);
  // Cli_GetParam into `buffer`, which must hold the widest parameter (8 bytes).
  int32_t param(int32_t number, void* buffer);
  void disconnect();

  // The library's text for a result code, up to its first zero byte;
  // "LIB : Error getting text" when the library cannot give one.
  std::string errorText(int32_t code);

 private:
  // Runs `call` under the platform's guard; LibraryFault(function) when it faulted or raised.
  template <typename Call>
  auto guarded(const char* function, Call call) -> decltype(call());

  using Handle = uintptr_t;
  struct Api {
    Handle (*Create)();
    void (*Destroy)(Handle*);
    int32_t (*SetConnectionType)(Handle, uint16_t);
    int32_t (*ConnectTo)(Handle, const char*, int32_t, int32_t);
    int32_t (*GetConnected)(Handle, int32_t*);
    int32_t (*SetConnectionParams)(Handle, const char*, uint16_t, uint16_t);
    int32_t (*Connect)(Handle);
    int32_t (*GetPduLength)(Handle, int32_t*, int32_t*);
    int32_t (*GetPlcDateTime)(Handle, PlcDateTimeRecord*);
    int32_t (*GetCpInfo)(Handle, CpInfo*);
    int32_t (*GetPlcStatus)(Handle, int32_t*);
    int32_t (*GetOrderCode)(Handle, OrderCode*);
    int32_t (*GetParam)(Handle, int32_t, void*);
    int32_t (*ErrorText)(int32_t, char*, int32_t);
    int32_t (*Disconnect)(Handle);
  };

  platform::LibraryHandle library_ = nullptr;
  Api api_{};
  Handle handle_ = 0;
  bool created_ = false;
};

}  // namespace velkast
