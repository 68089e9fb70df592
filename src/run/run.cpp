#include "run/run.h"

#include <exception>
#include <optional>
#include <span>

#include "platform/platform.h"
#include "plc/connection.h"
#include "plc/s7_client.h"
#include "plc/session.h"
#include "profile.h"
#include "report/document.h"
#include "report/format.h"
#include "report/trace_log.h"
#include "run/channel_choice.h"
#include "run/channel_names.h"
#include "run/groups.h"
#include "run/profile_reader.h"
#include "run/start.h"
#include "version.h"

namespace velkast {

namespace {

constexpr int kFinalWaitMilliseconds = 1000;

// However the library behaves, a run ends within this time of its start; a
// monitor's own time-out is commonly 60 s.
constexpr int kDeadlineSeconds = 30;
constexpr std::string_view kDeadlineText = "Error 1010: Run time exceeded 30 s...";
// The deadline's error of a run whose command line set it (a plugin's -t).
std::string deadlineText(int seconds) { return "Error 1010: Run time exceeded " + std::to_string(seconds) + " s..."; }
// The error of a run that a fault outside the guarded library calls ended.
constexpr std::string_view kFaultText = "Error: the run failed inside the program";
// The error of a run that the library aborted while one of its calls ran
// (the platform puts the call's name in place of the placeholder).
const std::string kLibraryAbortText = "SPS Library fault in " + std::string(platform::kCallPlaceholder);
// The error of a run that the monitor ended (the platform names the signal
// or the console's event in place of the placeholder).
const std::string kTerminatedText =
    "Error: the run was ended from outside (" + std::string(platform::kCallPlaceholder) + ")";

// How a run ended; it decides the last wait.
enum class RunEnd {
  Early,        // an early error document, or none at all (nothing waits)
  TraceFailed,  // the trace file could not be created (one second's wait)
  Fatal,        // the document ended through abortRun, or was already complete (nothing waits)
  Normal,       // header, records, footer (one second's wait, unless traced)
};

// What the run learns before it talks to the PLC, in this order; only the run fills it.
struct RunState {
  std::string StartDirectory;  // the working directory at start
  velkast::Start Begun;        // by the start step: the home folder, the argument line, the switches asked
  velkast::Profile Profile;    // by the profile reader
  ChannelChoice Choice;        // the channels the command line chose, by the start step
};

// Everything one run holds, each part with its own: the run's inputs, the
// document (on `output`, in the run's dialect), the trace and the S7 client.
struct Run {
  explicit Run(platform::FileHandle output) : Document(output) {}
  RunState State;
  velkast::Document Document;
  TraceLog Trace;
  TS7Client Client;
  bool Textfile = false;  // the document goes to a pending file (--textfile), published at the end
};

// The words the process ends with, in the run's dialect, should a fault, the
// deadline or the monitor end it outside the run's steps; the document keeps
// them in step with its dialect from then on. `deadline`: the deadline's error text.
void setLastWords(Run& run, std::string deadline = std::string(kDeadlineText)) {
  run.Document.setLastWords({{platform::Ending::Fault, std::string(kFaultText)},
                             {platform::Ending::Deadline, std::move(deadline)},
                             {platform::Ending::LibraryFault, kLibraryAbortText},
                             {platform::Ending::Terminated, kTerminatedText}});
}

// Whether the run writes a trace: the trace switch, or a file the command line names.
bool traced(const RunState& state) { return asks(state.Begun, kTraceSwitch) || state.Begun.TraceFile.has_value(); }

// The trace line of a failure's text.
std::string traceLine(std::string_view text) { return "SPS " + std::string(text); }

// The trace's opening lines: banner, arguments, address, start of the connection.
void traceStart(Run& run) {
  const RunState& state = run.State;
  run.Trace.trace("QIB " + std::string(kProgramName) + " Ver " + std::string(kVersion) + " / " +
                  std::string(kReleaseDate));
  run.Trace.trace("QIB Params: " + paramsText(state.Begun.ArgumentLine, state.Profile.ProfileLabel));
  run.Trace.trace("QIB IP=" + state.Profile.Address + ",SPS=" + state.Profile.PlcType);
  run.Trace.trace("SPS Starting Connection...");
}

// A failure's reason, for a person at a console, in a dialect whose monitor
// does not take standard error for the value.
void tellReason(const Run& run, const Failure& failure) {
  if (!failure.Reason.empty() && run.Document.speaksOnStandardError())
    platform::writeStandardError("velkast: " + failure.Reason + "\n");
}

// The fatal end of a run whose header is written: the error record that ends
// the document, disconnect, closing trace line, release of the client, and
// the trace closed. A client that faulted is not called again, and a fault in
// the disconnect or the release is only traced.
void abortRun(Run& run, std::string_view text) {
  run.Trace.trace(traceLine(text));
  run.Document.writeFatalError(text);
  if (!run.Client.faulted()) {
    if (const Result<void> disconnected = disconnectPlc(run.Client); !disconnected)
      run.Trace.trace(traceLine(disconnected.failure().Text));
  }
  run.Trace.trace("SPS Ending Connection...");
  if (!run.Client.faulted()) {
    if (const Result<void> destroyed = run.Client.destroy(); !destroyed)
      run.Trace.trace(traceLine(destroyed.failure().Text));
  }
  run.Trace.close();
}

// The one place where a failure that ends the run becomes output: its reason
// goes to standard error, and by where the document stands, its text becomes
// an early error document of its own (with the reason, in the plugins'
// dialect), the fatal record that closes the open document (abortRun), or,
// once the document is complete, a trace line alone.
RunEnd endWith(Run& run, const Failure& failure) {
  tellReason(run, failure);
  switch (run.Document.phase()) {
    case platform::DocumentPhase::NotStarted:
      run.Trace.trace(traceLine(failure.Text));
      run.Trace.close();
      run.Document.writeEarlyError(failure.Text, failure.Reason);
      return RunEnd::Early;
    case platform::DocumentPhase::Open:
      abortRun(run, failure.Text);
      return RunEnd::Fatal;
    case platform::DocumentPhase::Complete:
      run.Trace.trace(traceLine(failure.Text));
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

// The host's clock as a date and time, local or UTC.
DateTime hostDateTime(bool utc) {
  const platform::CalendarTime now = platform::hostClock(utc);
  return DateTime{now.Year, static_cast<uint32_t>(now.Month), static_cast<uint32_t>(now.Day),
                  static_cast<uint32_t>(now.Hour), static_cast<uint32_t>(now.Minute), static_cast<uint32_t>(now.Second)};
}

// The record of a run whose arguments hold none of the groups' switches.
std::string noMeasurementText() { return "no measurement asked for: " + groupSwitches(", "); }

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// What a record says of the words that ask for no switch, after `before`;
// nothing when there are none.
std::string unknownText(const std::vector<std::string>& words, std::string_view before) {
  if (words.empty()) return {};
  return std::string(before) + "unknown switch" + (words.size() == 1 ? " " : "es ") + joined(words) +
         " (switches: " + groupSwitches(", ") + ", " + std::string(kTraceSwitch) + ")";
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
  std::optional<DateTime> plcClock, hostClock;
  if (profile.PlcType != "LOGO!") {
    // Whatever stopped the clock read, the run ends in the clock's own error;
    // the reason names the call and the fault.
    const Result<DateTime> clock = readPlcClock(run.Client);
    if (!clock) return Failure{"Error 1008: SPS Date/Time failed...", clock.failure().Reason};
    run.Trace.trace("PDU Date/Time: " + formatDateTime(*clock, TimeShown::Minutes));
    // The zero clock stands for one that could not be read: no clock to compare.
    if (*clock != DateTime{}) plcClock = *clock, hostClock = hostDateTime(profile.ClockUtc);
  }
  const ReadingSink toDocument = [&run](const Reading& reading) { run.Document.writeReading(reading); };
  // A group's summary says that every read so far succeeded: a group with a
  // failed read has none, and neither has any group after it in the run.
  bool failedSoFar = false;
  bool asked = false;
  // Of a choice of channels, only the chosen are shown, and only a group
  // that gives one is read; each failed read of a group read is shown.
  const ChannelChoice& choice = run.State.Choice;
  const ReadingSink chosen = [&](const Reading& reading) {
    const auto* channel = std::get_if<Channel>(&reading);
    if (!channel || choice.takes(channel->Name)) run.Document.writeReading(reading);
  };
  for (const Group& group : kGroups) {
    if (!asks(run.State.Begun, group.Switch)) continue;
    asked = true;
    if (!choice.all()) {
      const bool values = group.Measure == measurePlcValues;
      std::vector<GroupChannel> channels;
      for (const std::string_view name : group.Channels) channels.push_back({name, group.Switch});
      if (values ? profile.Values.empty() : !choice.takesAny(channels)) continue;
    }
    const Session session{run.Client,
                          run.Trace,
                          choice.all() ? toDocument : chosen,
                          *connection,
                          profile,
                          run.Document.channelRoom(),
                          run.Document.mostChannels(),
                          plcClock,
                          hostClock};
    const Result<GroupResult> result = group.Measure(session);
    if (!result) return result.failure();
    // Should the run end before its document does, what the group read is not lost.
    run.Document.renewLastWords();
    failedSoFar = failedSoFar || result->Failed;
    if (!failedSoFar)
      run.Document.writeSummary("(SPS) " + profile.Description + std::string(group.Summary) + result->Detail);
  }
  // Every word of the arguments is accounted for: a monitor would show an
  // empty document, or one without the group a misspelt switch asked for, as
  // a healthy sensor.
  std::vector<FailedRead> unasked;
  const Start& begun = run.State.Begun;
  if (!asked)
    unasked.push_back({"Error", noMeasurementText() + unknownText(begun.Unknown, "; "), true});
  else
    for (const std::string& word : begun.Unknown) unasked.push_back({"Error", unknownText({word}, ""), true});
  if (!begun.Unread.empty())
    unasked.push_back({"Error", "only the first five arguments are read: " + joined(begun.Unread), true});
  for (const FailedRead& record : unasked) {
    run.Trace.trace(traceLine(record.Step + ": " + record.Text));
    run.Document.writeReading(record);
  }
  if (!unasked.empty()) run.Document.renewLastWords();
  return disconnectPlc(run.Client);
}

// The run's phases in their fixed order, up to the release of the client.
RunEnd runPhases(Run& run, const std::vector<std::string>& given, const RunSetting& setting) {
  RunState& state = run.State;
  Start start = startRun(given, state.StartDirectory, setting.ProgramFolder, setting.PathFile);
  run.Document.setDialect(start.Dialect, std::move(start.Thresholds));
  state.Begun = start;
  if (start.Failed) return endWith(run, *start.Failed);
  if (start.Help) {
    run.Document.writeHelp(*start.Help);
    return RunEnd::Early;
  }
  if (start.Textfile) {
    // What cannot go to the file goes to standard output, with the reason.
    const Result<platform::FileHandle> file = platform::createPendingFile(*start.Textfile);
    if (!file) return endWith(run, Failure{"Error: the textfile " + *start.Textfile + " cannot be written",
                                           file.failure().Reason});
    run.Document.setOutput(*file);
    run.Textfile = true;
  }
  if (start.DeadlineSeconds) {
    // A plugin's monitor set the run's deadline: its bound and its words move with it.
    platform::moveDeadline(*start.DeadlineSeconds);
    setLastWords(run, deadlineText(*start.DeadlineSeconds));
  }
  const Result<Profile> profile = readProfileAt(start.ProfilePath, start.Address);
  if (!profile) return endWith(run, profile.failure());
  state.Profile = *profile;
  // A value line's channel must be no other channel of the run, as the dialect shows them.
  std::vector<GroupChannel> groupChannels;
  for (const Group& group : kGroups) {
    if (!asks(state.Begun, group.Switch)) continue;
    for (const std::string_view name : group.Channels) groupChannels.push_back({name, group.Switch});
  }
  const ChannelChoice::Identity identity = [&run](std::string_view name) { return run.Document.channelIdentity(name); };
  refuseRepeatedNames(state.Profile.Values, groupChannels, identity);
  state.Choice = ChannelChoice(start.Channels, identity);
  const bool valuesRead = std::any_of(std::begin(kGroups), std::end(kGroups), [&](const Group& group) {
    return group.Measure == measurePlcValues && asks(state.Begun, group.Switch);
  });
  if (const Result<void> narrowed = state.Choice.narrow(groupChannels, state.Profile.Values, valuesRead); !narrowed)
    return endWith(run, narrowed.failure());
  // A dialect that sums the run up in one line begins it with the PLC's description (else its address).
  run.Document.setTitle(state.Profile.Description.empty() ? state.Profile.Address : state.Profile.Description,
                        connectionTarget(state.Profile));
  run.Document.setAddress(state.Profile.Address);
  if (traced(state)) {
    const Result<void> opened = state.Begun.TraceFile ? run.Trace.openFile(*state.Begun.TraceFile)
                                                      : run.Trace.open(state.Begun.HomeDirectory);
    if (!opened) return endTraceFailed(run, opened.failure());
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
// standard output could not take the document, or its textfile could not be
// put in place, else the dialect's.
int finish(const Run& run, RunEnd end) {
  if (run.Textfile) {
    if (const Result<void> published = platform::publishPendingFile(!run.Document.failed()); !published) {
      platform::writeStandardError("velkast: the textfile cannot be put in place: " + published.failure().Reason + "\n");
      return 1;
    }
  }
  if (run.Trace.failed() && run.Document.speaksOnStandardError())
    platform::writeStandardError("velkast: the trace file could not be written\n");
  const bool traced = velkast::traced(run.State);
  // An untraced run ends a second after its document, as monitors that start
  // it have long been used to; a traced one is looked at by a person, who
  // need not wait, and a plugin's monitor waits for no one.
  if (run.Document.waitsAfterDocument() && (end == RunEnd::TraceFailed || (end == RunEnd::Normal && !traced)))
    platform::sleepMilliseconds(kFinalWaitMilliseconds);
  return run.Document.exitCode();
}

}  // namespace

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
  setLastWords(run);
  platform::startDeadline(kDeadlineSeconds);
  run.State.StartDirectory = platform::currentDirectory();
  RunEnd end;
  try {
    end = runPhases(run, arguments, setting);
  } catch (const std::exception& failure) {
    end = endWith(run, Failure{"Error: " + std::string(failure.what()), {}});
  }
  return finish(run, end);
}

}  // namespace velkast
