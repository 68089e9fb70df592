#include "run/run.h"

#include <exception>

#include "platform/platform.h"
#include "plc/connection.h"
#include "plc/measurements.h"
#include "plc/s7_client.h"
#include "report/format.h"
#include "report/monitor_output.h"
#include "report/trace_log.h"
#include "run/installation.h"
#include "run/profile.h"
#include "version.h"

namespace velkast {

namespace {

constexpr int kFinalWaitMilliseconds = 1000;

constexpr std::string_view kTraceSwitch = "Profiler.Prf";
constexpr std::string_view kPduSwitch = "PduParams";
constexpr std::string_view kConnectionSwitch = "Connection";
constexpr std::string_view kStatusSwitch = "PlcStatus";

// However the library behaves, a run ends within this time of its start; a
// monitor's own time-out is commonly 60 s.
constexpr int kDeadlineSeconds = 30;
constexpr std::string_view kDeadlineText = "Error 1010: Run time exceeded 30 s...";
// The error of a run that a fault outside the guarded library calls ended.
constexpr std::string_view kFaultText = "Error: the run failed inside the program";

// How a run ended; it decides the last wait.
enum class RunEnd {
  Early,        // an early error document, or none at all (nothing waits)
  TraceFailed,  // the trace file could not be created (one second's wait)
  Fatal,        // the document ended through abortRun, or was already complete (nothing waits)
  Normal,       // header, records, footer (one second's wait, unless traced)
};

// The run's start: its fixed starting values and the argument line.
void startRun(RunState& state, const std::vector<std::string>& arguments) {
  state.TraceOn = false;
  state.Profile.ConnectionType = 1;
  state.Output = platform::standardOutput();
  state.StartDirectory = platform::currentDirectory();
  state.ArgumentLine = argumentLine(arguments);
}

// The words the process ends with, in the run's dialect, should a fault or
// the deadline end it outside the run's steps.
void prepareLastWords(RunState& state) {
  setLastWords(state, platform::Ending::Fault, kFaultText);
  setLastWords(state, platform::Ending::Deadline, kDeadlineText);
}

// The trace's opening lines: banner, arguments, address, start of the connection.
void traceStart(RunState& state) {
  trace(state, "QIB " + std::string(kProgramName) + " Ver " + std::string(kVersion) + " / " + std::string(kReleaseDate));
  trace(state, "QIB Params: " + paramsText(state.ArgumentLine, state.Profile.ProfileLabel));
  trace(state, "QIB IP=" + state.Profile.Address + ",SPS=" + state.Profile.PlcType);
  trace(state, "SPS Starting Connection...");
}

// Loads the S7 library and creates the client. False when the library cannot
// be loaded: the early error document 1009 is written, and the reason goes
// to standard error.
bool startClient(RunState& state, const RunSetting& setting) {
  state.Client = std::make_unique<TS7Client>();
  std::string reason;
  if (!state.Client->load(setting.LibraryFolder, setting.LibraryFile, reason)) {
    const std::string text = "Error 1009: SPS Library " + setting.LibraryFile + " not loaded...";
    state.Diagnostics += "velkast: " + reason + "\n";
    trace(state, "SPS " + text);
    closeTrace(state);
    writeEarlyError(state, text);
    return false;
  }
  state.Client->create();
  return true;
}

// Reads the PLC clock; false when the read faulted or raised an exception.
bool readPlcClock(RunState& state) {
  try {
    // The clock only feeds the trace, so its result code is not examined: after
    // a failure code the clock keeps its zero, which the trace shows as such.
    state.Client->plcDateTime(state.PlcClock);
    return true;
  } catch (...) {
    return false;
  }
}

// The connection and the measurements, up to the disconnect. Fatal when the
// run ended through abortRun.
RunEnd pollPlc(RunState& state) {
  if (!connectPlc(state)) return RunEnd::Normal;
  state.ErrorFlag = false;
  const Profile& profile = state.Profile;
  if (profile.PlcType != "LOGO!") {
    if (!readPlcClock(state)) {
      abortRun(state, "Error 1008: SPS Date/Time failed...");
      return RunEnd::Fatal;
    }
    // "DD.MM.YY hh:mm:ss" cut to its date and the first five characters of
    // its time, hours and minutes: "18.01.22 13:05".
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
  if (hasSwitch(state.ArgumentLine, kStatusSwitch)) {
    const std::string cpu = reportPlcStatus(state);
    if (!state.ErrorFlag) writeSummary(state, "(SPS) " + profile.Description + ": PLC-Status" + cpu);
  }
  disconnectPlc(state);
  return RunEnd::Normal;
}

// The run's phases in their fixed order, up to the release of the client.
RunEnd runPhases(RunState& state, const std::vector<std::string>& arguments, const RunSetting& setting) {
  if (!findInstallation(state, setting.PathFile)) return RunEnd::Early;
  prepareLastWords(state);
  if (!readProfile(state, arguments.empty() ? std::string() : arguments.front())) return RunEnd::Early;
  if (hasSwitch(state.ArgumentLine, kTraceSwitch)) {
    if (!openTrace(state, state.HomeDirectory)) {
      // This plain line is all the run writes: it stands for the document.
      state.Document = platform::DocumentPhase::Complete;
      if (!platform::writeDocument(state.Output, "* Trace-File failed...\r\n", state.Document)) state.OutputFailed = true;
      return RunEnd::TraceFailed;
    }
    state.TraceOn = true;
  }
  traceStart(state);
  if (!startClient(state, setting)) return RunEnd::Early;
  writeHeader(state);
  if (pollPlc(state) == RunEnd::Fatal) return RunEnd::Fatal;
  writeFooter(state);
  trace(state, "SPS Ending Connection...");
  state.Client->destroy();
  closeTrace(state);
  return RunEnd::Normal;
}

// The end of a run after a failure that no step guards (a fault inside the
// library, an exception), by where the document stands.
RunEnd endAfterFailure(RunState& state, const std::string& text) {
  switch (state.Document) {
    case platform::DocumentPhase::NotStarted:  // an early error document of its own
      trace(state, "SPS " + text);
      closeTrace(state);
      writeEarlyError(state, text);
      return RunEnd::Early;
    case platform::DocumentPhase::Open:
      abortRun(state, text);
      return RunEnd::Fatal;
    case platform::DocumentPhase::Complete:  // nothing is left to report it in
      trace(state, "SPS " + text);
      closeTrace(state);
      return RunEnd::Fatal;
  }
  return RunEnd::Fatal;
}

// Writes the diagnostics, makes the last wait of the run's end, and gives the
// exit code: 1 when standard output could not take the document, else 0.
int finish(RunState& state, RunEnd end) {
  if (state.TraceOn && state.TraceFailed) state.Diagnostics += "velkast: the trace file could not be written\n";
  if (!state.Diagnostics.empty()) platform::writeStandardError(state.Diagnostics);
  const bool traced = hasSwitch(state.ArgumentLine, kTraceSwitch);
  if (end == RunEnd::TraceFailed || (end == RunEnd::Normal && !traced))
    platform::sleepMilliseconds(kFinalWaitMilliseconds);
  return state.OutputFailed ? 1 : 0;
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
  // The profile's label stands in for the switch's 12 characters; what follows
  // them is kept, at most 99 characters, the length of a profile's text.
  if (text.starts_with(kTraceSwitch))
    return std::string(profileLabel) + std::string(text.substr(kTraceSwitch.size(), 99));
  return std::string(text);
}

void abortRun(RunState& state, std::string_view text) {
  trace(state, "SPS " + std::string(text));
  writeFatalError(state, text);
  // The document is complete now, so a second fault ends the run quietly:
  // only the trace tells of it, and a client that faulted is not touched again.
  bool faulted = false;
  const auto quietly = [&](auto step) {
    if (faulted) return;
    try {
      step();
    } catch (const LibraryFault& fault) {
      faulted = true;
      state.Client->abandon();
      trace(state, "SPS " + std::string(fault.what()));
    }
  };
  quietly([&] { disconnectPlc(state); });
  trace(state, "SPS Ending Connection...");
  quietly([&] { state.Client->destroy(); });
  closeTrace(state);
}

int runSensor(RunState& state, const std::vector<std::string>& arguments, const RunSetting& setting) {
  platform::installLastResort();
  startRun(state, arguments);
  prepareLastWords(state);
  platform::startDeadline(kDeadlineSeconds);
  RunEnd end;
  try {
    end = runPhases(state, arguments, setting);
  } catch (const std::exception& failure) {
    end = endAfterFailure(state, dynamic_cast<const LibraryFault*>(&failure)
                                     ? failure.what()
                                     : "Error: " + std::string(failure.what()));
  }
  return finish(state, end);
}

}  // namespace velkast
