#include "run/run.h"

#include <exception>
#include <ios>

#include "platform/platform.h"
#include "plc/connection.h"
#include "plc/measurements.h"
#include "report/format.h"
#include "report/monitor_output.h"
#include "report/trace_log.h"
#include "run/installation.h"
#include "run/profile.h"

namespace velkast {

namespace {

constexpr std::string_view kProgramName = "Velkast";
constexpr std::string_view kVersion = "3.2";
constexpr std::string_view kReleaseDate = "18.01.22";
constexpr int kFinalWaitMilliseconds = 1000;

constexpr std::string_view kTraceSwitch = "Profiler.Prf";
constexpr std::string_view kPduSwitch = "PduParams";
constexpr std::string_view kConnectionSwitch = "Connection";

constexpr std::string_view kTraceFailed = "the trace file could not be written";

// Closes the trace where the document can no longer report a failure of it;
// a person at a console still learns of it on standard error.
void closeTraceQuietly(RunState& state) {
  if (!state.TraceOn) return;
  try {
    closeTrace(state);
  } catch (const std::ios_base::failure&) {
    state.Diagnostics += "velkast: " + std::string(kTraceFailed) + "\n";
  }
}

// The error text for a failure that no step guards: an input/output failure
// is the trace file's, since the document itself is written only at the end.
std::string failureText(const std::exception& failure) {
  if (dynamic_cast<const std::ios_base::failure*>(&failure)) return "Error: " + std::string(kTraceFailed);
  return std::string("Error: ") + failure.what();
}

// Reads the PLC clock with faults inside the library caught; false when the
// read raised an exception or faulted.
bool readPlcClock(RunState& state) {
  struct Read {
    RunState* State;
    bool Raised;
  } read{&state, false};
  const bool returned = platform::runGuarded(
      [](void* context) {
        Read& r = *static_cast<Read*>(context);
        try {
          r.State->Client.plcDateTime(r.State->PlcClock);
        } catch (...) {
          r.Raised = true;
        }
      },
      &read);
  return returned && !read.Raised;
}

// Steps 11 to the footer: the client, the connection and the measurements.
// Gives false when the run ended through abortRun.
bool pollPlc(RunState& state) {
  const bool connected = connectPlc(state);
  if (!connected) return true;
  state.ErrorFlag = false;
  const Profile& profile = state.Profile;
  if (profile.PlcType != "LOGO!") {
    if (!readPlcClock(state)) {
      abortRun(state, "Error 1008: SPS Date/Time failed...");
      return false;
    }
    trace(state, "PDU Date/Time: " + formatDateTime(state.PlcClock).substr(0, 14));
  }
  if (hasSwitch(state.ArgumentLine, kPduSwitch)) {
    reportCpInfo(state);
    if (!state.ErrorFlag) writeSummary(state, "(SPS) " + profile.Description + ": PDU-Parameters (PDU)");
  }
  if (hasSwitch(state.ArgumentLine, kConnectionSwitch)) {
    for (int32_t number = 2; number <= 10; ++number) reportClientParam(state, number);
    if (!state.ErrorFlag) writeSummary(state, "(SPS) " + profile.Description + ": Connection-Parameter(s)");
  }
  disconnectPlc(state);
  return true;
}

// Writes the document and the diagnostics out; the exit code: 1 when
// standard output cannot take the document, else 0.
int finish(RunState& state) {
  if (!state.Diagnostics.empty()) platform::writeStandardError(state.Diagnostics);
  return platform::writeStandardOutput(state.Out) ? 0 : 1;
}

}  // namespace

std::string argumentLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (std::size_t i = 0; i < arguments.size() && i < 5; ++i) {
    if (arguments[i].empty()) continue;
    line = std::string(trimmed(line + " " + arguments[i]));
  }
  return line;
}

bool hasSwitch(std::string_view argumentLine, std::string_view name) {
  return argumentLine.find(name) != std::string_view::npos;
}

std::string paramsText(std::string_view argumentLine, std::string_view profileLabel) {
  std::string_view text = argumentLine;
  text = text.substr(0, text.find(" #"));
  text = text.substr(0, text.find(" ("));
  if (text.starts_with("(Par")) return {};
  if (text.starts_with(kTraceSwitch)) return std::string(profileLabel) + std::string(text.substr(12, 99));
  return std::string(text);
}

void abortRun(RunState& state, std::string_view text) {
  trace(state, "SPS " + std::string(text));
  writeFatalError(state, text);
  disconnectPlc(state);
  trace(state, "SPS Ending Connection...");
  state.Client.destroy();
  closeTraceQuietly(state);  // the document has ended; it cannot report the trace
}

int runSensor(RunState& state, const std::vector<std::string>& arguments, const RunSetting& setting) {
  state.TraceOn = false;
  state.Profile.ConnectionType = 1;
  state.StartDirectory = platform::currentDirectory();
  state.ArgumentLine = argumentLine(arguments);
  const bool traced = hasSwitch(state.ArgumentLine, kTraceSwitch);

  if (!findInstallation(state, setting.PathFile)) return finish(state);
  if (!readProfile(state, arguments.empty() ? std::string() : arguments.front())) return finish(state);
  if (traced) {
    if (!openTrace(state, state.HomeDirectory)) {
      state.Out += "* Trace-File failed...\r\n";
      const int code = finish(state);
      platform::sleepMilliseconds(kFinalWaitMilliseconds);
      return code;
    }
    state.TraceOn = true;
  }

  // Before the header a failure gets an early error document of its own.
  try {
    trace(state, "QIB " + std::string(kProgramName) + " Ver " + std::string(kVersion) + " / " +
                     std::string(kReleaseDate));
    trace(state, "QIB Params: " + paramsText(state.ArgumentLine, state.Profile.ProfileLabel));
    trace(state, "QIB IP=" + state.Profile.Address + ",SPS=" + state.Profile.PlcType);
    trace(state, "SPS Starting Connection...");
    std::string reason;
    if (!state.Client.load(setting.LibraryFolder, setting.LibraryFile, reason)) {
      const std::string text = "Error 1009: SPS Library " + setting.LibraryFile + " not loaded...";
      state.Diagnostics += "velkast: " + reason + "\n";
      trace(state, "SPS " + text);
      closeTraceQuietly(state);
      writeEarlyError(state, text);
      return finish(state);
    }
    state.Client.create();
    writeHeader(state);
  } catch (const std::exception& failure) {
    closeTraceQuietly(state);
    state.Out.clear();
    writeEarlyError(state, failureText(failure));
    return finish(state);
  }

  // After the header every failure still closes the document, through abortRun.
  try {
    if (!pollPlc(state)) return finish(state);
    writeFooter(state);
  } catch (const std::exception& failure) {
    abortRun(state, failureText(failure));
    return finish(state);
  }

  // The document is complete: a trace that fails now cannot change it.
  try {
    trace(state, "SPS Ending Connection...");
  } catch (const std::ios_base::failure&) {
  }
  state.Client.destroy();
  closeTraceQuietly(state);
  const int code = finish(state);
  if (!traced) platform::sleepMilliseconds(kFinalWaitMilliseconds);
  return code;
}

}  // namespace velkast
