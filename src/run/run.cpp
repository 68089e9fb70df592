#include "run/run.h"

#include <exception>
#include <span>

#include "platform/platform.h"
#include "plc/connection.h"
#include "plc/measurements.h"
#include "plc/s7_client.h"
#include "plc/values.h"
#include "report/format.h"
#include "report/monitor_output.h"
#include "report/trace_log.h"
#include "run/channel_names.h"
#include "run/installation.h"
#include "run/plugin_arguments.h"
#include "run/profile.h"
#include "run_state.h"
#include "trimmed.h"
#include "version.h"

namespace velkast {

namespace {

constexpr int kFinalWaitMilliseconds = 1000;

constexpr std::string_view kTraceSwitch = "Profiler.Prf";

// However the library behaves, a run ends within this time of its start; a
// monitor's own time-out is commonly 60 s.
constexpr int kDeadlineSeconds = 30;
constexpr std::string_view kDeadlineText = "Error 1010: Run time exceeded 30 s...";
// The error of a run that a fault outside the guarded library calls ended.
constexpr std::string_view kFaultText = "Error: the run failed inside the program";
// The error of a run that the library aborted while one of its calls ran
// (the platform puts the call's name in place of the placeholder).
const std::string kLibraryAbortText = "SPS Library fault in " + std::string(platform::kCallPlaceholder);
// The error of a run that the monitor ended (the platform names the signal
// or the console's event in place of the placeholder).
const std::string kTerminatedText =
    "Error: the run was ended from outside (" + std::string(platform::kCallPlaceholder) + ")";

// A measurement group: the switch that asks for it, what its summary says
// after "(SPS) " + the profile's description, and how it is measured.
// The channels it gives, by name, are fixed; none for the values group,
// whose channels the profile's value lines name.
struct Group {
  std::string_view Switch;
  std::string_view Summary;
  Result<GroupResult> (*Measure)(const Session&);
  std::span<const std::string_view> Channels;
};

// The groups in the order a run reads them, whatever the order of the switches.
constexpr Group kGroups[] = {
    {"PduParams", ": PDU-Parameters (PDU)", measureCpInfo, kCpInfoChannels},
    {"Connection", ": Connection-Parameter(s)", measureClientParams, kClientParamChannels},
    {"PlcStatus", ": PLC-Status", measurePlcStatus, kPlcStatusChannels},
    {"PlcValues", ": PLC-Values", measurePlcValues, {}},
};

// How a run ended; it decides the last wait.
enum class RunEnd {
  Early,        // an early error document, or none at all (nothing waits)
  TraceFailed,  // the trace file could not be created (one second's wait)
  Fatal,        // the document ended through abortRun, or was already complete (nothing waits)
  Normal,       // header, records, footer (one second's wait, unless traced)
};

// Everything one run holds, each part with its own: the run's inputs, the
// document (on `output`), the trace and the S7 client.
struct Run {
  explicit Run(platform::FileHandle output) : Document(output) {}
  RunState State;
  MonitorOutput Document;
  TraceLog Trace;
  TS7Client Client;
};

// The words the process ends with, in the run's dialect, should a fault or
// the deadline end it outside the run's steps.
void prepareLastWords(const Run& run) {
  run.Document.setLastWords(platform::Ending::Fault, kFaultText);
  run.Document.setLastWords(platform::Ending::Deadline, kDeadlineText);
  run.Document.setLastWords(platform::Ending::LibraryFault, kLibraryAbortText);
  run.Document.setLastWords(platform::Ending::Terminated, kTerminatedText);
}

// The trace's opening lines: banner, arguments, address, start of the connection.
void traceStart(Run& run) {
  const RunState& state = run.State;
  run.Trace.trace("QIB " + std::string(kProgramName) + " Ver " + std::string(kVersion) + " / " +
                  std::string(kReleaseDate));
  run.Trace.trace("QIB Params: " + paramsText(state.ArgumentLine, state.Profile.ProfileLabel));
  run.Trace.trace("QIB IP=" + state.Profile.Address + ",SPS=" + state.Profile.PlcType);
  run.Trace.trace("SPS Starting Connection...");
}

// A failure's reason, for a person at a console.
void tellReason(const Failure& failure) {
  if (!failure.Reason.empty()) platform::writeStandardError("velkast: " + failure.Reason + "\n");
}

// The fatal end of a run whose header is written: the error record that ends
// the document, disconnect, closing trace line, release of the client, and
// the trace closed. A client that faulted is not called again, and a fault in
// the disconnect or the release is only traced.
void abortRun(Run& run, std::string_view text) {
  run.Trace.trace("SPS " + std::string(text));
  run.Document.writeFatalError(text);
  if (!run.Client.faulted()) {
    if (const Result<void> disconnected = disconnectPlc(run.Client); !disconnected)
      run.Trace.trace("SPS " + disconnected.failure().Text);
  }
  run.Trace.trace("SPS Ending Connection...");
  if (!run.Client.faulted()) {
    if (const Result<void> destroyed = run.Client.destroy(); !destroyed)
      run.Trace.trace("SPS " + destroyed.failure().Text);
  }
  run.Trace.close();
}

// The one place where a failure that ends the run becomes output: its reason
// goes to standard error, and by where the document stands, its text becomes
// an early error document of its own (with the reason, in the plugins'
// dialect), the fatal record that closes the open document (abortRun), or,
// once the document is complete, a trace line alone.
RunEnd endWith(Run& run, const Failure& failure) {
  tellReason(failure);
  switch (run.Document.phase()) {
    case platform::DocumentPhase::NotStarted:
      run.Trace.trace("SPS " + failure.Text);
      run.Trace.close();
      run.Document.writeEarlyError(failure.Text, failure.Reason);
      return RunEnd::Early;
    case platform::DocumentPhase::Open:
      abortRun(run, failure.Text);
      return RunEnd::Fatal;
    case platform::DocumentPhase::Complete:
      run.Trace.trace("SPS " + failure.Text);
      run.Trace.close();
      return RunEnd::Fatal;
  }
  return RunEnd::Fatal;
}

// A trace that cannot be created ends the run with its early error document,
// in Orion and ConText the one line "* Trace-File failed...", and a second's wait.
RunEnd endTraceFailed(Run& run, const Failure& failure) {
  endWith(run, failure);
  return RunEnd::TraceFailed;
}

// Loads the S7 library and creates the client.
Result<void> startClient(Run& run, const RunSetting& setting) {
  if (Result<void> loaded = run.Client.load(setting.LibraryFolder, setting.LibraryFile); !loaded) return loaded;
  return run.Client.create();
}

// The record of a run whose arguments hold none of the groups' switches.
std::string noMeasurementText() {
  std::string text = "no measurement asked for: ";
  for (const Group& group : kGroups) text += std::string(group.Switch) + (&group == std::end(kGroups) - 1 ? "" : ", ");
  return text;
}

// The connection, the clock and the measurement groups, up to the disconnect.
// Fails only when the library faults.
Result<void> pollPlc(Run& run) {
  const Profile& profile = run.State.Profile;
  const Result<Connection> connection = connectPlc(run.Client, profile, run.Trace);
  if (!connection) return connection.failure();
  if (connection->Refused) {
    // The document then holds this record alone; no disconnect is called.
    run.Document.writeReading(*connection->Refused);
    return {};
  }
  if (profile.PlcType != "LOGO!") {
    // Whatever stopped the clock read, the run ends in the clock's own error;
    // the reason names the call and the fault.
    const Result<double> clock = readPlcClock(run.Client);
    if (!clock) return Failure{"Error 1008: SPS Date/Time failed...", clock.failure().Reason};
    // "DD.MM.YY hh:mm:ss" cut to its date and the first five characters of
    // its time, hours and minutes: "18.01.22 13:05".
    run.Trace.trace("PDU Date/Time: " + formatDateTime(*clock).substr(0, 14));
  }
  const ReadingSink toDocument = [&run](const Reading& reading) { run.Document.writeReading(reading); };
  // A group's summary says that every read so far succeeded: a group with a
  // failed read has none, and neither has any group after it in the run.
  bool failedSoFar = false;
  bool asked = false;
  for (const Group& group : kGroups) {
    if (!hasSwitch(run.State.ArgumentLine, group.Switch)) continue;
    asked = true;
    const Session session{run.Client, run.Trace, toDocument, *connection, profile, kMostChannels - run.Document.channelCount()};
    const Result<GroupResult> result = group.Measure(session);
    if (!result) return result.failure();
    failedSoFar = failedSoFar || result->Failed;
    if (!failedSoFar)
      run.Document.writeSummary("(SPS) " + profile.Description + std::string(group.Summary) + result->Detail);
  }
  if (!asked) {
    // A monitor would show an empty document as a healthy sensor.
    const FailedRead none{"Error", noMeasurementText(), true};
    run.Trace.trace("SPS " + none.Step + ": " + none.Text);
    run.Document.writeReading(none);
  }
  return disconnectPlc(run.Client);
}

// The run's phases in their fixed order, up to the release of the client.
// What a plugin prints when asked for its usage.
std::string pluginHelp() {
  return std::string(kProgramName) + " " + std::string(kVersion) +
         " - checks a Siemens S7 PLC or LOGO! module for Nagios, Icinga, Checkmk and NSClient++\n" + pluginUsage() +
         "\n\n"
         "  PROFILE       the PLC's profile in the installation folder (its own folder, or DIR)\n"
         "  PduParams     the CPU's PDU limits        Connection  the connection's parameters\n"
         "  PlcStatus     RUN or STOP, connect time   PlcValues   the profile's values (SPS-Value..: lines)\n"
         "  Profiler.Prf  write the trace Profiler.Trc in the installation folder\n"
         "  --home DIR    the installation folder, when it is not the program's own\n"
         "  -w, --warning 'CHANNEL=RANGE'   -c, --critical 'CHANNEL=RANGE'\n"
         "                a channel's warning or critical range, e.g. --critical 'Connect Time=500';\n"
         "                ranges as the Monitoring Plugins write them: 10, 10:, ~:10, 10:20, @10:20\n"
         "\n"
         "Exit codes: 0 OK, 1 WARNING (a value beyond a warning limit), 2 CRITICAL (the PLC unreachable,\n"
         "a read refused, the CPU in STOP, a value beyond an error limit), 3 UNKNOWN (the arguments,\n"
         "the profile, the installation, the library, the run's time).\n";
}

// A run in the Monitoring Plugins' dialect: its installation and its
// options. Nothing when the run is none; an end when its options end it
// (--help, --version, an option it does not know).
struct PluginStart {
  std::optional<RunEnd> End;
  std::vector<std::string> Arguments;  // the profile and the switches
};

// `declared` is the dialect the start folder declares.
std::optional<PluginStart> startPlugin(Run& run, const std::vector<std::string>& arguments, const RunSetting& setting,
                                       std::optional<Dialect> declared) {
  // A start folder that declares one of the other dialects is theirs, and so
  // are its arguments, whatever they hold.
  if (declared && *declared != Dialect::Nagios) return std::nullopt;
  const Result<PluginArguments> plugin = parsePluginArguments(arguments);
  const std::optional<Installation> installation = findPluginInstallation(
      run.State.StartDirectory, declared, setting.ProgramFolder, plugin ? plugin->Home : std::nullopt);
  if (!installation) return std::nullopt;
  run.State.HomeDirectory = installation->HomeDirectory;
  run.State.Dialect = Dialect::Nagios;
  run.Document.setDialect(Dialect::Nagios);
  prepareLastWords(run);
  PluginStart start;
  if (!plugin) {
    start.End = endWith(run, plugin.failure());
  } else if (plugin->Help || plugin->Version) {
    run.Document.writeHelp(plugin->Help ? pluginHelp() : std::string(kProgramName) + " " + std::string(kVersion) + "\n");
    start.End = RunEnd::Early;
  } else {
    start.Arguments = plugin->Positional;
    run.State.ArgumentLine = argumentLine(plugin->Positional);
    run.Document.setThresholds(plugin->Thresholds);
  }
  return start;
}

RunEnd runPhases(Run& run, const std::vector<std::string>& given, const RunSetting& setting) {
  RunState& state = run.State;
  std::vector<std::string> arguments = given;
  const std::optional<Dialect> declared = declaredDialect(state.StartDirectory);
  if (std::optional<PluginStart> plugin = startPlugin(run, given, setting, declared)) {
    if (plugin->End) return *plugin->End;
    arguments = plugin->Arguments;
  } else {
    const Result<Installation> installation = findInstallation(state.StartDirectory, declared, setting.PathFile);
    if (!installation) return endWith(run, installation.failure());
    state.HomeDirectory = installation->HomeDirectory;
    state.Dialect = installation->Dialect;
    run.Document.setDialect(state.Dialect);
    prepareLastWords(run);
  }
  const Result<Profile> profile = readProfile(state.HomeDirectory, arguments.empty() ? std::string() : arguments.front());
  if (!profile) return endWith(run, profile.failure());
  state.Profile = *profile;
  // A value line's channel must be no other channel of the run, as the dialect shows them.
  std::vector<GroupChannel> groupChannels;
  for (const Group& group : kGroups) {
    if (!hasSwitch(state.ArgumentLine, group.Switch)) continue;
    for (const std::string_view name : group.Channels) groupChannels.push_back({name, group.Switch});
  }
  refuseRepeatedNames(state.Profile.Values, groupChannels,
                      [&run](std::string_view name) { return run.Document.channelIdentity(name); });
  // A plugin's status line begins with the PLC's description (else its address).
  run.Document.setTitle(state.Profile.Description.empty() ? state.Profile.Address : state.Profile.Description);
  prepareLastWords(run);
  if (hasSwitch(state.ArgumentLine, kTraceSwitch)) {
    if (const Result<void> opened = run.Trace.open(state.HomeDirectory); !opened)
      return endTraceFailed(run, opened.failure());
  }
  traceStart(run);
  if (const Result<void> started = startClient(run, setting); !started) return endWith(run, started.failure());
  run.Document.writeHeader();
  if (const Result<void> polled = pollPlc(run); !polled) return endWith(run, polled.failure());
  run.Document.writeFooter();
  run.Trace.trace("SPS Ending Connection...");
  if (const Result<void> destroyed = run.Client.destroy(); !destroyed) return endWith(run, destroyed.failure());
  run.Trace.close();
  return RunEnd::Normal;
}

// Makes the last wait of the run's end and gives the exit code: 1 when
// standard output could not take the document, else 0.
int finish(const Run& run, RunEnd end) {
  if (run.Trace.failed()) platform::writeStandardError("velkast: the trace file could not be written\n");
  const bool traced = hasSwitch(run.State.ArgumentLine, kTraceSwitch);
  // An untraced run ends a second after its document, as monitors that start
  // it have long been used to; a traced one is looked at by a person, who
  // need not wait, and a plugin's monitor waits for no one.
  if (run.State.Dialect != Dialect::Nagios && (end == RunEnd::TraceFailed || (end == RunEnd::Normal && !traced)))
    platform::sleepMilliseconds(kFinalWaitMilliseconds);
  return run.Document.exitCode();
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

int runSensor(const std::vector<std::string>& arguments, const RunSetting& setting) {
  // The last line of defence and the last words (an early error document in
  // PRTG's dialect until the installation is known) come before anything that
  // could fault, and standard output is held before any file is opened.
  platform::installLastResort();
  Run run(platform::holdStandardStreams());
  prepareLastWords(run);
  platform::startDeadline(kDeadlineSeconds);
  run.State.StartDirectory = platform::currentDirectory();
  run.State.ArgumentLine = argumentLine(arguments);
  RunEnd end;
  try {
    end = runPhases(run, arguments, setting);
  } catch (const std::exception& failure) {
    end = endWith(run, Failure{"Error: " + std::string(failure.what()), {}});
  }
  return finish(run, end);
}

}  // namespace velkast
