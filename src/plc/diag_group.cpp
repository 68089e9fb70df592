#include "plc/diag_group.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "plc/check_result.h"
#include "plc/diag_events.h"
#include "trimmed.h"

namespace velkast {

namespace {

const Unit kMilliseconds{UnitKind::Milliseconds, ""};
const Unit kSeconds{UnitKind::Seconds, ""};
const Unit kCount{UnitKind::Count, ""};
const Unit kNoUnit{};

// The most bytes of an answer the trace dumps; a longer one says how long it was.
constexpr std::size_t kMostDumped = 4096;

Channel channel(std::string_view name, int64_t value, const Unit& unit, States names = States::None) {
  return Channel{std::string(name), value, unit, ValueNames{names, {}}, {}, Role::Other, {}};
}

// What the group learnt so far, for its result.
struct Progress {
  bool Failed = false;
  std::vector<std::string> NotOffered;
};

// One list's answer: its bytes, or nothing when the CPU does not offer it
// (then named in `progress`) or refused it (then its failed read is given).
Result<std::optional<std::vector<uint8_t>>> readList(const Session& session, SzlExtract list, Progress& progress) {
  const std::string name = szlName(list);
  std::vector<uint8_t> answer;
  const Result<int32_t> code = session.Client.readSzl(list.Id, list.Index, answer);
  const Result<Verdict> verdict = checkResult(session.Client, session.Trace, code, name);
  if (!verdict) return verdict.failure();
  if (verdict->Refused) {
    if (*code == kSzlNotAvailable) {
      progress.NotOffered.push_back(name);
    } else {
      session.Out(*verdict->Refused);
      progress.Failed = true;
    }
    return std::optional<std::vector<uint8_t>>{};
  }
  session.Trace.trace("DMP " + name + ": " + std::to_string(answer.size()) + " bytes" +
                      (answer.size() > kMostDumped ? ", the first " + std::to_string(kMostDumped) + " shown" : ""));
  session.Trace.dumpHex(std::span(answer).first(std::min(answer.size(), kMostDumped)));
  return std::optional<std::vector<uint8_t>>{std::move(answer)};
}

// A decoder's failure as the list's failed read: "SZL 16#0074 index 0: malformed: ...".
void malformedList(const Session& session, SzlExtract list, const Failure& failure, Progress& progress) {
  const std::string name = szlName(list);
  std::string_view text = failure.Text;
  if (text.starts_with(name + " ")) text.remove_prefix(name.size() + 1);
  session.Trace.trace("SPS " + name + " --> " + std::string(text));
  session.Out(FailedRead{name, std::string(text), false});
  progress.Failed = true;
}

void ledChannel(const Session& session, std::string_view name, const std::optional<LedState>& led, States names) {
  if (led) session.Out(channel(name, static_cast<int64_t>(*led), kNoUnit, names));
}

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void appendTwoDigits(std::string& text, int value) {
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02d", value % 100);
  text += digits;
}

std::optional<int64_t> epochSeconds(const DateTime& t) {
  using namespace std::chrono;
  const year_month_day date{year{t.Year}, month{t.Month}, day{t.Day}};
  if (t.Year < 1 || t.Year > 9999 || !date.ok() || t.Hour > 23 || t.Minute > 59 || t.Second > 59) return std::nullopt;
  return int64_t{sys_days{date}.time_since_epoch().count()} * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
}

}  // namespace

std::string szlName(SzlExtract list) {
  char text[32];
  std::snprintf(text, sizeof text, "SZL 16#%04X index %u", list.Id, static_cast<unsigned>(list.Index));
  return text;
}

std::string timestampText(const PlcTimestamp& stamp) {
  std::string text;
  appendTwoDigits(text, stamp.Day);
  text += '.';
  appendTwoDigits(text, stamp.Month);
  text += '.';
  appendTwoDigits(text, stamp.Year);
  text += ' ';
  appendTwoDigits(text, stamp.Hour);
  text += ':';
  appendTwoDigits(text, stamp.Minute);
  text += ':';
  appendTwoDigits(text, stamp.Second);
  return text;
}

std::optional<int64_t> secondsBetween(const DateTime& from, const DateTime& to) {
  const std::optional<int64_t> start = epochSeconds(from), end = epochSeconds(to);
  if (!start || !end) return std::nullopt;
  return *end - *start;
}

Result<GroupResult> measurePlcDiag(const Session& session) {
  Progress progress;
  std::vector<std::string> parts;
  const auto* names = kPlcDiagChannels;

  if (const auto answer = readList(session, kSzlCycleTimes, progress); !answer) {
    return answer.failure();
  } else if (*answer) {
    const Result<std::optional<CycleTimes>> cycle = decodeCycleTimes(**answer);
    if (!cycle) {
      malformedList(session, kSzlCycleTimes, cycle.failure(), progress);
    } else if (*cycle) {
      session.Out(channel(names[0], (*cycle)->LastMs, kMilliseconds));
      session.Out(channel(names[1], (*cycle)->ShortestMs, kMilliseconds));
      session.Out(channel(names[2], (*cycle)->LongestMs, kMilliseconds));
    }
  }

  if (const auto answer = readList(session, kSzlLeds, progress); !answer) {
    return answer.failure();
  } else if (*answer) {
    const Result<LedStates> leds = decodeLeds(**answer);
    if (!leds) {
      malformedList(session, kSzlLeds, leds.failure(), progress);
    } else {
      ledChannel(session, names[3], leds->Sf, States::FaultLed);
      ledChannel(session, names[4], leds->Bf, States::FaultLed);
      ledChannel(session, names[5], leds->Frce, States::NoticeLed);
      ledChannel(session, names[6], leds->Maint, States::NoticeLed);
    }
  }

  // The program's checksum, when the protection record was read whole (or
  // the CPU does not offer it), is held against the profile's.
  std::optional<std::string> programChecksum;
  const std::size_t notOfferedBefore = progress.NotOffered.size();
  bool protectionKnown = false;
  if (const auto answer = readList(session, kSzlProtection, progress); !answer) {
    return answer.failure();
  } else if (*answer) {
    const Result<ProtectionStatus> protection = decodeProtection(**answer);
    if (!protection) {
      malformedList(session, kSzlProtection, protection.failure(), progress);
    } else {
      if (protection->Level) session.Out(channel(names[7], *protection->Level, kNoUnit));
      if (protection->ModeSwitch) session.Out(channel(names[8], *protection->ModeSwitch, kNoUnit, States::ModeSwitch));
      programChecksum = protection->ProgramChecksum;
      protectionKnown = true;
    }
  }
  if (programChecksum) parts.push_back("program " + *programChecksum);
  const std::string_view expected = trimmed(session.Profile.ProgramChecksum);
  if (!expected.empty() && (protectionKnown || progress.NotOffered.size() > notOfferedBefore)) {
    std::optional<FailedRead> changed;
    if (!programChecksum)
      changed = FailedRead{"Program changed", "the CPU gives no checksum, the profile expects " + std::string(expected)};
    else if (!sameText(*programChecksum, expected))
      changed = FailedRead{"Program changed",
                           "checksum " + *programChecksum + ", the profile expects " + std::string(expected)};
    if (changed) {
      session.Trace.trace("SPS " + changed->Step + ": " + changed->Text);
      session.Out(*changed);
      progress.Failed = true;
    }
  }

  if (const auto answer = readList(session, kSzlConnections, progress); !answer) {
    return answer.failure();
  } else if (*answer) {
    const Result<std::optional<int64_t>> free = decodeFreeConnections(**answer);
    if (!free) malformedList(session, kSzlConnections, free.failure(), progress);
    else if (*free) session.Out(channel(names[9], **free, kCount));
  }

  std::string event;
  if (const auto answer = readList(session, kSzlDiagnosticBuffer, progress); !answer) {
    return answer.failure();
  } else if (*answer) {
    const Result<DiagnosticBuffer> buffer = decodeDiagnosticBuffer(**answer);
    if (!buffer) {
      malformedList(session, kSzlDiagnosticBuffer, buffer.failure(), progress);
    } else {
      session.Out(channel(names[10], buffer->Entries, kCount));
      if (buffer->Newest) {
        const PlcTimestamp& stamp = buffer->Newest->Time;
        event = describeEvent(buffer->Newest->Id) + ", " + timestampText(stamp);
        if (session.PlcClock) {
          const DateTime& clock = *session.PlcClock;
          const snap7::DateTime libraryClock{static_cast<int32_t>(clock.Second), static_cast<int32_t>(clock.Minute),
                                             static_cast<int32_t>(clock.Hour),   static_cast<int32_t>(clock.Day),
                                             static_cast<int32_t>(clock.Month) - 1, clock.Year - 1900};
          if (const std::optional<int64_t> age = eventAgeSeconds(stamp, libraryClock))
            session.Out(channel(names[11], *age, kSeconds));
        }
      } else {
        event = "no diagnostic event";
      }
    }
  }
  if (!event.empty()) parts.insert(parts.begin(), event);

  if (session.PlcClock && session.HostClock) {
    if (const std::optional<int64_t> offset = secondsBetween(*session.HostClock, *session.PlcClock))
      session.Out(channel(names[12], *offset, kSeconds));
  }

  if (!progress.NotOffered.empty()) {
    std::string lists;
    for (const std::string& name : progress.NotOffered) lists += (lists.empty() ? "" : ", ") + name;
    parts.push_back("lists not offered: " + lists);
  }
  GroupResult result;
  result.Failed = progress.Failed;
  for (std::size_t i = 0; i < parts.size(); ++i) result.Detail += (i == 0 ? " (" : "; ") + parts[i];
  if (!parts.empty()) result.Detail += ")";
  return result;
}

}  // namespace velkast
