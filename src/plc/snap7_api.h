// The Snap7 library's C interface as Velkast and its tools use it, declared
// once: the client, which loads the library at run time and takes its
// functions' types from here (s7_client.cpp); the scripted stand-in library,
// which defines them (tests/standin); the fuzz target, which links them
// (tests/fuzz); the benchmark's floor (bench/floor.cpp) and the simulated PLC
// (tools/plcsim). None of the library's own headers is included anywhere.
//
// Where the library's C++ declarations take a reference (Cli_Destroy's
// handle, Cli_GetConnected's flag, Cli_GetPduLength's two values,
// Cli_GetPlcStatus's status, Cli_GetPlcDateTime's clock, Cli_ReadSZL's
// size), the C ABI passes a pointer, and so do these declarations. On 64-bit
// Windows the library's __stdcall is the one calling convention there is.
#pragma once

#include <cstdint>

namespace velkast::snap7 {

using Object = uintptr_t;  // a client or server handle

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

// The PLC clock as Cli_GetPlcDateTime fills it: the first nine fields of the
// C library's struct tm, of which the library writes the first seven (the
// C library's own tm may be longer, as glibc's is; the library writes none
// of its further fields).
struct DateTime {
  int32_t Second = 0;
  int32_t Minute = 0;
  int32_t Hour = 0;
  int32_t Day = 0;    // 1 to 31
  int32_t Month = 0;  // 0 to 11
  int32_t Year = 0;   // years since 1900
  int32_t WeekDay = 0;
  int32_t Unread[2] = {};
};

// A system status list (SZL) as Cli_ReadSZL fills it: the list's header, which
// the library turns into the host's byte order, then the records as the CPU
// sent them (big-endian). The library takes any room the caller gives, not
// only this one's: it copies at most the size it is told, up to the 64 KiB it
// collects an answer in.
struct Szl {
  uint16_t RecordSize = 0;   // LENTHDR: the bytes of one record
  uint16_t RecordCount = 0;  // N_DR: the records that follow
  uint8_t Data[0x4000 - 4] = {};
};
// The most bytes of one list the library collects, header included.
inline constexpr int kMostSzlBytes = 0x10000;

// One item of Cli_ReadMultiVars: where to read, how much, into which
// buffer, and the item's own result code, which the call fills.
#pragma pack(push, 1)
struct DataItem {
  int32_t Area = 0;      // kAreaDataBlock and the others below
  int32_t WordLen = 0;   // kWordLenBit or kWordLenByte
  int32_t Result = 0;    // 0, or the library's code for the PLC's answer to this item
  int32_t DataBlock = 0;
  int32_t Start = 0;     // the byte; for a bit, byte * 8 + bit
  int32_t Amount = 0;    // bits or bytes
  void* Data = nullptr;  // at least Amount bytes
};
#pragma pack(pop)

inline constexpr int32_t kAreaInput = 0x81;
inline constexpr int32_t kAreaOutput = 0x82;
inline constexpr int32_t kAreaMarker = 0x83;
inline constexpr int32_t kAreaDataBlock = 0x84;
// The counters and timers, by number, each with a word length of its own (2 bytes each).
inline constexpr int32_t kAreaCounter = 0x1C;
inline constexpr int32_t kAreaTimer = 0x1D;
// The CPU's peripheral area: its cards' input and output words past the process image.
inline constexpr int32_t kAreaPeripheral = 0x80;
inline constexpr int32_t kWordLenBit = 0x01;
inline constexpr int32_t kWordLenByte = 0x02;
inline constexpr int32_t kWordLenCounter = 0x1C;
inline constexpr int32_t kWordLenTimer = 0x1D;
// The most items one Cli_ReadMultiVars takes.
inline constexpr int kMaxItems = 20;

// The server's areas of Srv_RegisterArea.
inline constexpr int32_t kServerInputs = 0;
inline constexpr int32_t kServerOutputs = 1;
inline constexpr int32_t kServerMarkers = 2;
inline constexpr int32_t kServerCounters = 3;
inline constexpr int32_t kServerTimers = 4;
inline constexpr int32_t kServerDataBlock = 5;

// The client parameters that Cli_SetParam takes (a profile's port and time-out, the fuzz target's short waits).
inline constexpr int kRemotePort = 2;    // unsigned 16-bit
inline constexpr int kPingTimeout = 3;   // signed 32-bit, ms
inline constexpr int kRecvTimeout = 5;   // signed 32-bit, ms
// The server parameter of the port it listens on (Srv_SetParam, unsigned 16-bit).
inline constexpr int kServerLocalPort = 1;
// The server parameter of the PDU length it grants, whatever the client asks (Srv_SetParam).
inline constexpr int kServerPduLength = 10;

// One event of the server's, as its events callback is handed it.
struct ServerEvent {
  int64_t Time = 0;  // time_t, 64 bits on every platform built for
  int32_t Sender = 0;
  uint32_t Code = 0;  // kEventReadSzl and the others below
  uint16_t RetCode = 0;
  uint16_t Param[4] = {};
};
// The event codes of a request the server answered: one variable read (one
// event for each item of a request), one system status list, one clock read
// or set.
inline constexpr uint32_t kEventDataRead = 0x00020000;
inline constexpr uint32_t kEventReadSzl = 0x00100000;
inline constexpr uint32_t kEventClock = 0x00200000;
// Called on the server's threads, one at a time, for every event its mask lets through (all, unless set).
using ServerEventCallback = void (*)(void* user, ServerEvent* event, int32_t size);

// The CPU states of Srv_SetCpuStatus and Cli_GetPlcStatus.
inline constexpr int kCpuRun = 0x08;
inline constexpr int kCpuStop = 0x04;

}  // namespace velkast::snap7

extern "C" {

// Client
velkast::snap7::Object Cli_Create();
void Cli_Destroy(velkast::snap7::Object* client);
int32_t Cli_SetConnectionType(velkast::snap7::Object client, uint16_t type);
int32_t Cli_ConnectTo(velkast::snap7::Object client, const char* address, int32_t rack, int32_t slot);
int32_t Cli_GetConnected(velkast::snap7::Object client, int32_t* connected);
int32_t Cli_SetConnectionParams(velkast::snap7::Object client, const char* address, uint16_t localTsap,
                                uint16_t remoteTsap);
int32_t Cli_Connect(velkast::snap7::Object client);
int32_t Cli_GetPduLength(velkast::snap7::Object client, int32_t* requested, int32_t* negotiated);
int32_t Cli_GetPlcDateTime(velkast::snap7::Object client, velkast::snap7::DateTime* clock);
int32_t Cli_GetCpInfo(velkast::snap7::Object client, velkast::snap7::CpInfo* info);
int32_t Cli_GetPlcStatus(velkast::snap7::Object client, int32_t* status);
int32_t Cli_GetOrderCode(velkast::snap7::Object client, velkast::snap7::OrderCode* code);
int32_t Cli_GetParam(velkast::snap7::Object client, int32_t number, void* value);
int32_t Cli_ReadMultiVars(velkast::snap7::Object client, velkast::snap7::DataItem* items, int32_t count);
// `size`: the room at `list` in bytes; afterwards the bytes the library wrote.
int32_t Cli_ReadSZL(velkast::snap7::Object client, int32_t id, int32_t index, velkast::snap7::Szl* list,
                    int32_t* size);
int32_t Cli_SetParam(velkast::snap7::Object client, int32_t number, void* value);
int32_t Cli_ErrorText(int32_t code, char* text, int32_t size);
int32_t Cli_Disconnect(velkast::snap7::Object client);

// Server
velkast::snap7::Object Srv_Create();
void Srv_Destroy(velkast::snap7::Object* server);
int32_t Srv_StartTo(velkast::snap7::Object server, const char* address);
int32_t Srv_Stop(velkast::snap7::Object server);
int32_t Srv_GetStatus(velkast::snap7::Object server, int32_t* serverStatus, int32_t* cpuStatus, int32_t* clients);
int32_t Srv_SetCpuStatus(velkast::snap7::Object server, int32_t status);
int32_t Srv_SetParam(velkast::snap7::Object server, int32_t number, void* value);
int32_t Srv_RegisterArea(velkast::snap7::Object server, int32_t area, uint16_t index, void* data, int32_t size);
int32_t Srv_ErrorText(int32_t code, char* text, int32_t size);
int32_t Srv_SetEventsCallback(velkast::snap7::Object server, velkast::snap7::ServerEventCallback callback, void* user);
// Holds a registered area from the server's threads while the caller changes it.
int32_t Srv_LockArea(velkast::snap7::Object server, int32_t area, uint16_t index);
int32_t Srv_UnlockArea(velkast::snap7::Object server, int32_t area, uint16_t index);

}  // extern "C"
