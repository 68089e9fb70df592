// Every end of a run is bounded and says what happened: the deadline with a
// reader that stopped reading or went away, a fault and the deadline at once,
// an abort inside a library call, a fault before anything was set up,
// standard output closed at the start, and texts that would forge lines.
// The scripted stand-in library gives the slow and faulting calls.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "product.h"
#include "support/documents.h"
#include "support/temp_folder.h"
#include "support/trace_messages.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

// The run's deadline, the time its last words get to reach standard output
// once it passed, and what a test allows for starting the process (Wine takes
// seconds) and a busy machine.
constexpr double kDeadline = 30;
constexpr double kWords = 2;
constexpr double kSlack = 8;

const std::string kDeadlineRecord = "Error 1010: Run time exceeded 30 s...";

struct Ending : ::testing::Test {
  TempFolder temp;
  Installation installation{temp.path / "install", LibraryKind::StandIn};
  RunResult result;
  std::vector<std::string> trace;

  void SetUp() override {
    installation.file("Velkast.Prtg", "");
    installation.file("Kiln.prf", profileText({.Address = "10.1.2.3", .Description = "Kiln"}));
  }
  void run(Installation::RunRequest request) {
    if (request.Arguments.empty()) request.Arguments = {"Kiln.prf", "PduParams", "Profiler.Prf"};
    if (request.Script.empty()) request.Script = "# defaults\n";
    result = installation.runWith(request);
    trace = traceMessages(installation.read("Profiler.Trc"));
  }
  bool posix() const { return setting().Separator == '/'; }
};

// A reader that takes nothing (a monitor that hangs): the write waiting for it
// is given up at the deadline, and the deadline's record gets its time.
TEST_F(Ending, ReaderThatStopsReadingDoesNotStopTheDeadline) {
  run({.OutputReader = Reader::Stalled});
  EXPECT_EQ(result.ExitCode, 1) << "the document was not delivered: " << result.summary();
  EXPECT_GE(result.Seconds, kDeadline - 0.5);
  EXPECT_LT(result.Seconds, kDeadline + kWords + kSlack) << result.summary();
  EXPECT_EQ(result.Out, "") << "the reader got nothing";
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "SPS " + kDeadlineRecord);
}

// A reader that resumes after the deadline gets a complete document that ends
// in the deadline's record: the write that waited for it was given up whole,
// so that the deadline's words begin the document afresh (POSIX), or it went
// in when the reader resumed, and the run wrote nothing more after it (Windows).
TEST_F(Ending, ReaderThatResumesAfterTheDeadlineGetsAWholeDocument) {
  // The reader resumes once the deadline has come: the trace has its line.
  const auto deadlineTraced = [this] { return installation.read("Profiler.Trc").find(kDeadlineRecord) != std::string::npos; };
  run({.OutputReader = Reader::Stalled, .Resume = deadlineTraced});
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_TRUE(result.Out == prtgEarlyError(kDeadlineRecord) ||
              result.Out == "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>" + kDeadlineRecord + "</Text>\r\n\r\n</Prtg>\r\n")
      << result.Out;
  EXPECT_LT(result.Seconds, kDeadline + kWords + kSlack) << result.summary();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "SPS " + kDeadlineRecord);
}

// A reader that took part of a long write and then nothing more: the
// deadline finds the write half done (a page of it in the pipe), its rest
// gets the words' time and no more, and the run ends in bound, with the exit
// code of an undelivered document. So for an early error document far larger
// than the pipe (a profile argument of 120 KB) and for a traced plugin's
// output, which it writes at once; either once waited for the reader for ever
// (POSIX; on Windows the write is not cut, and the words wait their time for it).
TEST_F(Ending, WriteThatTheDeadlineFindsHalfDoneEndsInBound) {
  std::vector<std::string> values;
  for (int i = 0; i < 30; ++i)
    values.push_back("Value " + std::to_string(i) + " with a name as long as a plant's engineers write them; MW20; INT");
  std::string profile = profileText({.Address = "10.1.2.3", .Description = "Kiln"});
  for (const std::string& value : values) profile += "SPS-Value..: " + value + "\r\n";
  installation.file("Values.prf", profile);
  const struct {
    std::string Label, Marker;
    std::vector<std::string> Arguments;
    int ExitCode;
  } cases[] = {
      // (Windows takes a command line of at most 32767 characters)
      {"early error document", "Velkast.Prtg", {std::string(posix() ? 120000 : 30000, 'p') + ".prf"}, 1},
      {"traced plugin output", "Velkast.Nagios", {"Values.prf", "PduParams", "Connection", "PlcValues", "Profiler.Prf"}, 3},
  };
  for (const auto& c : cases) {
    fs::remove(installation.Folder / "Velkast.Prtg");
    fs::remove(installation.Folder / "Profiler.Trc");
    installation.file(c.Marker, "");
    run({.Arguments = c.Arguments, .OutputReader = Reader::Stalled, .Room = 4096});
    fs::remove(installation.Folder / c.Marker);
    EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Label << ": the document was not delivered; " << result.summary();
    EXPECT_GE(result.Seconds, kDeadline - 0.5) << c.Label;
    EXPECT_LT(result.Seconds, kDeadline + kWords + kSlack) << c.Label << ": " << result.summary();
    EXPECT_LE(result.Out.size(), 4096u) << c.Label << ": the reader got what the pipe had room for, no more";
  }
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "SPS " + kDeadlineRecord);
}

// The monitor ends the run (SIGTERM, SIGINT, SIGHUP): before the document,
// the early error document with the end's record; while it is open, the
// record that ends it; once it is complete, nothing more. Each in bound, and
// the trace ends with the record. On Windows the console's Ctrl+C does the
// same while the document is open (Wine turns SIGINT into it; its SIGTERM and
// SIGHUP end Wine itself, as TerminateProcess would, beyond any program's reach).
TEST_F(Ending, EndedFromOutsideAtEachPhase) {
  struct End {
    int Signal;
    std::string Name;  // as the record names it
  };
  const std::vector<End> ends = posix() ? std::vector<End>{{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}
                                        : std::vector<End>{{SIGINT, "Ctrl+C"}};
  for (const auto& [number, name] : ends) {
    const std::string record = "Error: the run was ended from outside (" + name + ")";
    if (posix()) {  // before the document: its early error document waits for a reader that reads nothing yet
      // (the reader resumes a moment after the signal: had it resumed at
      // once, the document might go in whole before the signal is handled)
      std::optional<std::chrono::steady_clock::time_point> signalled;
      const auto running = installation.start(
          {.Arguments = {"Missing.prf"}, .OutputReader = Reader::Stalled, .Resume = [&] {
             return signalled && std::chrono::steady_clock::now() > *signalled + std::chrono::milliseconds(200);
           }});
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      running->signal(number);
      signalled = std::chrono::steady_clock::now();
      result = running->finish();
      EXPECT_EQ(result.ExitCode, 0) << name << ": " << result.summary();
      EXPECT_EQ(result.Out, prtgEarlyError(record)) << name;
      EXPECT_LT(result.Seconds, kWords + kSlack) << name;
    }
    {  // while the document is open: a library call that takes long
      const fs::path log = temp.path / ("calls-" + name + ".log");
      const auto running = installation.start({.Arguments = {"Kiln.prf", "PduParams", "Profiler.Prf"},
                                               .Script = "Cli_GetCpInfo delay=45000\n", .Log = log});
      for (int i = 0; i < 2000 && contentOf(log).find("Cli_GetCpInfo") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      running->signal(number);
      result = running->finish();
      trace = traceMessages(installation.read("Profiler.Trc"));
      EXPECT_EQ(result.ExitCode, 0) << name << ": " << result.summary();
      EXPECT_EQ(result.Out, "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>" + record + "</Text>\r\n\r\n</Prtg>\r\n") << name;
      EXPECT_LT(result.Seconds, kWords + kSlack + 20) << name;
      ASSERT_FALSE(trace.empty());
      EXPECT_EQ(trace.back(), "SPS " + record) << name;
    }
    if (posix()) {  // once it is complete: in the last second's wait of an untraced run
      const fs::path output = temp.path / ("output-" + name + ".txt");
      const auto running = installation.start({.Arguments = {"Kiln.prf", "PduParams"}, .OutputFile = output});
      for (int i = 0; i < 1000 && !contentOf(output).ends_with("</Prtg>\r\n\r\n"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      running->signal(number);
      result = running->finish();
      EXPECT_EQ(result.ExitCode, 0) << name << ": " << result.summary();
      EXPECT_TRUE(contentOf(output).ends_with("(PDU)</Text>\r\n\r\n</Prtg>\r\n\r\n")) << name << "\n" << contentOf(output);
      EXPECT_EQ(contentOf(output).find("outside"), std::string::npos) << name;
    }
  }
}

// A reader gone before the deadline: the document was not delivered.
TEST_F(Ending, ReaderGoneBeforeTheDeadlineEndsWithExitCode1) {
  run({.Script = "Cli_GetCpInfo delay=45000\n", .OutputReader = Reader::Gone});
  EXPECT_EQ(result.ExitCode, 1) << result.summary();
  EXPECT_LT(result.Seconds, kDeadline + kWords + kSlack);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "SPS " + kDeadlineRecord);
}

// A library call that aborts near the deadline while the reader takes no more
// than the header: the fault's words wait their time for the reader, the
// deadline does not cut in, and the run ends.
TEST_F(Ending, AbortNearTheDeadlineWithAReaderThatTakesNoMore) {
  run({.Script = "Cli_GetCpInfo delay=29000 abort=1\n", .OutputReader = Reader::Stalled, .Room = 16});
  EXPECT_EQ(result.ExitCode, 1) << result.summary();
  EXPECT_LT(result.Seconds, kDeadline + kWords + kSlack) << result.summary();
  EXPECT_EQ(result.Out, "\r\n<Prtg>\r\n") << "the header went in; the fault's record did not fit";
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "SPS SPS Library fault in Cli_GetCpInfo");
}

// A fault signal while the deadline's words wait for the reader: they go on
// waiting their time, and the run ends.
TEST_F(Ending, FaultWhileTheDeadlineSpeaks) {
  if (!posix()) GTEST_SKIP() << "a POSIX signal";
  const auto running = installation.start({.Arguments = {"Kiln.prf", "PduParams", "Profiler.Prf"},
                                           .Script = "Cli_GetCpInfo delay=45000\n",
                                           .OutputReader = Reader::Stalled,
                                           .Room = 16});
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>((kDeadline + 0.8) * 1000)));
  running->signal(SIGSEGV);
  result = running->finish();
  trace = traceMessages(installation.read("Profiler.Trc"));
  EXPECT_EQ(result.ExitCode, 1) << result.summary();
  EXPECT_LT(result.Seconds, kDeadline + kWords + kSlack) << result.summary();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "SPS " + kDeadlineRecord);
}

// An abort inside a library call (the C library that found its heap broken)
// is the library's fault: the record names the call.
TEST_F(Ending, AbortInsideALibraryCallNamesTheCall) {
  std::vector<std::string> scripts = {"Cli_GetCpInfo abort=1\n"};
  if (posix() && !setting().Sanitized) scripts.push_back("Cli_GetCpInfo doublefree=1\n");
  for (const auto& script : scripts) {
    run({.Script = script});
    EXPECT_EQ(result.ExitCode, 0) << script << result.summary();
    EXPECT_EQ(result.Out, "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>SPS Library fault in Cli_GetCpInfo</Text>\r\n"
                          "\r\n</Prtg>\r\n")
        << script;
    EXPECT_TRUE(wellFormedXml(result.Out));
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "SPS SPS Library fault in Cli_GetCpInfo") << script;
  }
}

// A fault outside the library's calls (here a signal during the wait before
// the connection's retry) ends the open document with the program's record.
TEST_F(Ending, FaultOutsideTheLibraryCallsEndsTheDocument) {
  if (!posix()) GTEST_SKIP() << "a POSIX signal";
  const fs::path log = temp.path / "calls.log";
  const auto running = installation.start({.Arguments = {"Kiln.prf", "PduParams", "Profiler.Prf"},
                                           .Script = "Cli_ConnectTo result=0 connected=0\n",
                                           .Log = log});
  // The run waits two seconds before its retry, after the connected test.
  for (int i = 0; i < 400 && contentOf(log).find("Cli_GetConnected") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  running->signal(SIGSEGV);
  result = running->finish();
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_EQ(result.Out, "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>Error: the run failed inside the program</Text>\r\n"
                        "\r\n</Prtg>\r\n");
  EXPECT_EQ(traceMessages(installation.read("Profiler.Trc")).back(), "SPS Error: the run failed inside the program");
}

// A fault in the run's very first step, the look at its working folder.
TEST_F(Ending, FaultBeforeAnythingElseStillGivesADocument) {
  if (setting().EarlyFault.empty()) GTEST_SKIP() << "a library loaded first (POSIX)";
  run({.Preload = setting().EarlyFault});
  EXPECT_EQ(result.ExitCode, 0) << result.summary();
  EXPECT_EQ(result.Out, prtgEarlyError("Error: the run failed inside the program"));
}

// Started without a standard output: no file of the run takes its place, and
// the document, which reaches no one, gives exit code 1.
TEST_F(Ending, StandardOutputClosedAtTheStart) {
  if (!posix()) GTEST_SKIP() << "a POSIX descriptor";
  run({.OutputClosed = true});
  EXPECT_EQ(result.ExitCode, 1) << result.summary();
  const std::string traced = installation.read("Profiler.Trc");
  EXPECT_EQ(traced.find("<Prtg>"), std::string::npos) << traced;
  ASSERT_FALSE(trace.empty()) << "every line of the trace is a stamped trace line";
  EXPECT_EQ(trace.back(), "SPS Ending Connection...");
}

// A PLC's text or an argument that holds CR LF forges no line in Orion,
// ConText or the trace.
TEST_F(Ending, TextsThatHoldLineEndsForgeNoLines) {
  fs::remove(installation.Folder / "Velkast.Prtg");
  const std::pair<std::string, std::string> cases[] = {
      {"Velkast.Orion", "6ES7%0D%0AStatistic.H: 9"},
      {"Velkast.ConText", "1%0D%0AConText.H 9, <>"},
  };
  for (const auto& [marker, code] : cases) {
    installation.file(marker, "");
    run({.Arguments = {"Kiln.prf", "PlcStatus", "Profiler.Prf", "x\r\nQIB forged"},
         .Script = "Cli_GetOrderCode code=" + code + "\n"});
    fs::remove(installation.Folder / marker);
    for (std::size_t start = 0, end; (end = result.Out.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string line = result.Out.substr(start, end - start);
      EXPECT_FALSE(line.starts_with("Statistic.H") || line.starts_with("ConText.H")) << marker << ": " << line;
      EXPECT_EQ(line.find('\n'), std::string::npos);
      EXPECT_EQ(line.find('\r'), std::string::npos);
    }
    EXPECT_NE(result.Out.find("# (SPS) Kiln: PLC-Status ("), std::string::npos) << result.Out;
    for (const std::string& message : trace) EXPECT_FALSE(message.starts_with("QIB forged")) << message;
    EXPECT_NE(std::find(trace.begin(), trace.end(), "QIB Params: Kiln.prf PlcStatus Profiler.Prf x  QIB forged"),
              trace.end());
  }
}

}  // namespace
}  // namespace velkast::testing
