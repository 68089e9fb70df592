// TS7Client: the run's one S7 client, over the Snap7 library loaded at run time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "plc/snap7_api.h"
#include "readings.h"
#include "result.h"

namespace velkast {

using snap7::CpInfo;
using snap7::OrderCode;

// The PDU lengths of the connection.
struct PduLengths {
  int32_t Requested = 0;  // what the client asked for
  int32_t Negotiated = 0; // what the PLC agreed to
};

// A clock record as a date and time; nothing when it names no valid
// Gregorian date and time (each field read as its low 16 bits, unsigned).
std::optional<DateTime> clockOf(const snap7::DateTime& record);

// Holds the loaded library and the client handle, and forwards each call to
// the library function of the same purpose, guarded: a fault inside the
// library (an access violation or the like, or an exception let out of it)
// does not end the process but gives the Failure "SPS Library fault in " +
// the function. The library's state can no longer be trusted then: no call
// reaches the library after it, and each gives that same failure. Not
// copyable; the library, once loaded, stays loaded until the process ends.
class TS7Client {
 public:
  TS7Client() = default;
  TS7Client(const TS7Client&) = delete;
  TS7Client& operator=(const TS7Client&) = delete;
  // Cli_Destroy, when created and not faulted; a fault then is ignored.
  ~TS7Client();

  // Loads `fileName` (platform::libraryFileName() in the product) from
  // `folder`, else through the default search, and resolves every function
  // the client uses. Fails with "Error 1009: SPS Library " + fileName + " not
  // loaded..." and the reason: the file and the system's words, or the
  // function the library lacks.
  Result<void> load(const std::string& folder, const std::string& fileName);

  // Cli_Create; the handle is not tested.
  Result<void> create();
  // Cli_Destroy, once created; afterwards the client has no handle.
  Result<void> destroy();
  // Whether a call faulted: nothing more reaches the library then.
  bool faulted() const { return fault_.has_value(); }

  Result<void> setConnectionType(uint16_t type);
  Result<int32_t> connectTo(const std::string& address, int32_t rack, int32_t slot);
  // Connected means Cli_GetConnected gave 0 and a flag that is not 0.
  Result<bool> connected();
  Result<void> setConnectionParams(const std::string& address, uint16_t localTsap, uint16_t remoteTsap);
  Result<int32_t> connect();
  // Cli_GetPduLength: the requested and the negotiated PDU length, both 0
  // when the call gives an error code.
  Result<PduLengths> pduLengths();
  // Cli_GetPlcDateTime; on code 0 `value` becomes the clock, or the zero
  // clock (DateTime{}) when it names no valid date and time.
  Result<int32_t> plcDateTime(DateTime& value);
  Result<int32_t> cpInfo(CpInfo& info);
  // Cli_GetPlcStatus: 8 RUN, 4 STOP, 0 unknown.
  Result<int32_t> plcStatus(int32_t& status);
  Result<int32_t> orderCode(OrderCode& code);
  // Cli_SetParam of a client parameter (snap7::kRemotePort, kRecvTimeout, ...)
  // from `value`, of the parameter's width.
  Result<int32_t> setParam(int32_t number, void* value);
  // Cli_GetParam into `buffer`, which must hold the widest parameter (8 bytes).
  Result<int32_t> param(int32_t number, void* buffer);
  // Cli_ReadMultiVars of `count` items (at most snap7::kMaxItems); each item's
  // own result code stands in it afterwards.
  Result<int32_t> readMultiVars(snap7::DataItem* items, int32_t count);
  // Cli_ReadSZL of the list `id`, extract `index`, with room for the most the
  // library collects (snap7::kMostSzlBytes); on code 0 `list` becomes the
  // bytes the library wrote (the header in the host's byte order, then the
  // records), else it is empty. A size the library reports beyond the room
  // counts as the whole room.
  Result<int32_t> readSzl(uint16_t id, uint16_t index, std::vector<uint8_t>& list);
  Result<void> disconnect();

  // The library's text for a result code, up to its first zero byte;
  // "LIB : Error getting text" when the library cannot give one.
  Result<std::string> errorText(int32_t code);

 private:
  // Runs `call` under the platform's guard, unless an earlier call faulted.
  template <typename Call>
  auto guarded(const char* function, Call call) -> Result<decltype(call())>;

  struct Api {
    decltype(&Cli_Create) Create;
    decltype(&Cli_Destroy) Destroy;
    decltype(&Cli_SetConnectionType) SetConnectionType;
    decltype(&Cli_ConnectTo) ConnectTo;
    decltype(&Cli_GetConnected) GetConnected;
    decltype(&Cli_SetConnectionParams) SetConnectionParams;
    decltype(&Cli_Connect) Connect;
    decltype(&Cli_GetPduLength) GetPduLength;
    decltype(&Cli_GetPlcDateTime) GetPlcDateTime;
    decltype(&Cli_GetCpInfo) GetCpInfo;
    decltype(&Cli_GetPlcStatus) GetPlcStatus;
    decltype(&Cli_GetOrderCode) GetOrderCode;
    decltype(&Cli_GetParam) GetParam;
    decltype(&Cli_ReadMultiVars) ReadMultiVars;
    decltype(&Cli_ReadSZL) ReadSzl;
    decltype(&Cli_ErrorText) ErrorText;
    decltype(&Cli_Disconnect) Disconnect;
    decltype(&Cli_SetParam) SetParam;
  };

  platform::LibraryHandle library_ = nullptr;
  Api api_{};
  snap7::Object handle_ = 0;
  bool created_ = false;
  std::optional<Failure> fault_;  // the first fault, once one happened
};

}  // namespace velkast
