// The CPU's own diagnostics, for the PlcDiag group: the system status lists
// (SZL) it reads, each decoded from the bytes Cli_ReadSZL gives (the header,
// LENTHDR and N_DR, in the host's byte order, then the records as the CPU sent
// them, big-endian) into plain values. Every byte is the PLC's: a decoder
// holds the header's record size and count against the bytes there are, and
// every field it takes against what the field may hold, and fails with a text
// that says what is wrong rather than give a value it cannot vouch for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "plc/snap7_api.h"
#include "result.h"

namespace velkast {

// One extract of a system status list: the list's ID and the extract's index.
struct SzlExtract {
  uint16_t Id = 0;
  uint16_t Index = 0;
};

// The extracts the group reads.
inline constexpr SzlExtract kSzlCycleTimes{0x0222, 0x0001};        // OB1's interrupt status
inline constexpr SzlExtract kSzlLeds{0x0074, 0x0000};              // the state of all LEDs
inline constexpr SzlExtract kSzlConnections{0x0132, 0x0001};       // communication status data
inline constexpr SzlExtract kSzlProtection{0x0132, 0x0004};        // protection level, mode switch, checksums
inline constexpr SzlExtract kSzlDiagnosticBuffer{0x00A0, 0x0000};  // the entries the current mode gives

// A time stamp as the CPU writes it (DATE_AND_TIME, eight BCD bytes), in the
// PLC's local time.
struct PlcTimestamp {
  int Year = 0;         // 1990 to 2089
  int Month = 0;        // 1 to 12
  int Day = 0;          // 1 to the last day of its month
  int Hour = 0;         // 0 to 23
  int Minute = 0;       // 0 to 59
  int Second = 0;       // 0 to 59
  int Millisecond = 0;  // 0 to 999
  int WeekDay = 0;      // 1 Sunday to 7 Saturday, as the CPU wrote it (not held against the date)
  bool operator==(const PlcTimestamp&) const = default;
};

// One entry of the diagnostic buffer: what happened, and when.
struct DiagEvent {
  uint16_t Id = 0;  // the event ID, 16#4302 and the like (diag_events.h names it)
  PlcTimestamp Time;
  bool operator==(const DiagEvent&) const = default;
};

// OB1's cycle times, in milliseconds.
struct CycleTimes {
  int64_t LastMs = 0;      // the cycle before the one running
  int64_t ShortestMs = 0;  // since the last start
  int64_t LongestMs = 0;   // since the last start
  bool operator==(const CycleTimes&) const = default;
};

// A LED as the group shows it: 0 off, 1 on, 2 blinking.
enum class LedState : uint8_t { Off = 0, On = 1, Blinking = 2 };

// The LEDs the group shows, each only when the CPU has it.
struct LedStates {
  std::optional<LedState> Sf;     // system fault
  std::optional<LedState> Bf;     // the worst of the bus-fault LEDs (BF, BF1, BF2, BF3)
  std::optional<LedState> Frce;   // forces active
  std::optional<LedState> Maint;  // maintenance demand
  bool operator==(const LedStates&) const = default;
};

// The protection record's values, each only when the CPU gives it.
struct ProtectionStatus {
  std::optional<int64_t> Level;                  // the protection level in force, 1 to 3
  std::optional<int64_t> ModeSwitch;             // 1 RUN, 2 RUN-P, 3 STOP, 4 MRES
  std::optional<std::string> ProgramChecksum;    // the user program's, "16#" and 8 hex digits
  std::optional<std::string> HardwareChecksum;   // the hardware configuration's, the same form
  bool operator==(const ProtectionStatus&) const = default;
};

// The diagnostic buffer: how many entries it gave, and the newest of them.
struct DiagnosticBuffer {
  int64_t Entries = 0;
  std::optional<DiagEvent> Newest;
  bool operator==(const DiagnosticBuffer&) const = default;
};

// What the group shows, each channel only when the CPU reported it.
struct CpuDiagnostics {
  std::optional<CycleTimes> Cycle;
  LedStates Leds;
  ProtectionStatus Protection;
  std::optional<int64_t> FreeConnections;
  std::optional<DiagnosticBuffer> Buffer;
  std::optional<int64_t> LastEventAgeSeconds;
};

// OB1's cycle times from its interrupt status (kSzlCycleTimes): one record of
// 28 bytes, whose first 20 are OB1's start information (byte 3 its OB number,
// 1; bytes 6 to 11 the last, shortest and longest cycle, INT each). Nothing
// when the CPU gives no record. Fails on any other record size, more than one
// record, another OB's record or a negative time.
Result<std::optional<CycleTimes>> decodeCycleTimes(std::span<const uint8_t> answer);

// The LEDs from the state of all LEDs (kSzlLeds): records of 4 bytes, each a
// LED's ID word (its low byte names the LED; the high byte says which rack's
// CPU it belongs to, and is not looked at), its on byte (0 or 1) and its
// flashing byte (0 not, 1 or 2 flashing). A flashing LED is blinking, else
// it is on or off; a LED given more than once (by each CPU of a redundant
// system) shows the worst of its records. LEDs the group has no channel for
// are passed over. Fails on any other record size, or an on or flashing byte
// out of its range.
Result<LedStates> decodeLeds(std::span<const uint8_t> answer);

// The protection level in force (word 3), the mode switch (word 4) and the
// checksums (words 8 to 11 after word 7's mark that they are valid) from the
// protection record (kSzlProtection, also the layout of list 16#0232 index 4):
// one record of 40 bytes whose first word is its index, 4. A level or a
// switch position of 0 (undefined) is not given, nor the checksums when word
// 7 is 0. A checksum's text is "16#" and its four bytes in the order the CPU
// sends them, in upper-case hex digits: the hardware configuration's from
// bytes 16 to 19, the user program's from bytes 20 to 23. Nothing when the
// CPU gives no record. Fails on any other record size, more than one record,
// another index, a level above 3 or a switch position above 4.
Result<ProtectionStatus> decodeProtection(std::span<const uint8_t> answer);

// The connections still free from the communication status data
// (kSzlConnections): one record of 40 bytes whose first word is its index, 1;
// word 7 holds the free connections, word 8 how many of them are used, and
// the difference is given. Nothing when the CPU gives no record. Fails on any
// other record size, more than one record, another index, or more used than
// free.
Result<std::optional<int64_t>> decodeFreeConnections(std::span<const uint8_t> answer);

// The diagnostic buffer (kSzlDiagnosticBuffer, also the layout of 16#01A0):
// records of 20 bytes, the newest first, each an event ID word, 10 bytes of
// the event's information and its time stamp (bytes 12 to 19). Gives the
// number of records and the newest entry; only the newest's time stamp is
// decoded. Fails on any other record size or an invalid newest time stamp.
Result<DiagnosticBuffer> decodeDiagnosticBuffer(std::span<const uint8_t> answer);

// A DATE_AND_TIME of eight bytes: year (90 to 99 for 1990 to 1999, 00 to 89
// for 2000 to 2089), month, day, hour, minute, second, each a BCD byte, then
// the milliseconds' three BCD digits and the week day's (1 to 7). Fails, with
// the bytes in hex and what is wrong with them, on a digit above 9, a week day
// outside 1 to 7, or a date or time of day that does not exist.
Result<PlcTimestamp> decodeTimestamp(std::span<const uint8_t> bytes);

// A time stamp decodeTimestamp gave as a date-time value: days since
// 30.12.1899, the time of day (to the millisecond) as the fraction.
double timestampValue(const PlcTimestamp& stamp);

// The whole seconds from `stamp`, as decodeTimestamp gave it (its
// milliseconds left out), to the PLC's clock as Cli_GetPlcDateTime fills it;
// negative when the stamp lies after the clock. Nothing when the clock names
// no valid date and time.
std::optional<int64_t> eventAgeSeconds(const PlcTimestamp& stamp, const snap7::DateTime& clock);

}  // namespace velkast
