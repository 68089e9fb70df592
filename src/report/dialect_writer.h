// What every dialect writes, behind one interface: the run hands its
// readings and records to the Document (report/document.h), which asks the
// run's DialectWriter for the bytes of each and writes them. A writer only
// makes text; it writes nothing itself. One writer a dialect, made by
// makeWriter (report/writer_factory.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readings.h"
#include "report/range.h"

namespace velkast {

// The words a process ends with in a dialect, should it end outside the
// run's steps (a fault, the deadline, the monitor's request).
struct LastWords {
  std::string IfNotStarted;     // the whole document, before it has begun
  std::string IfOpen;           // what ends the document while it is open
  int ExitCode = 0;             // when the words reached standard output whole
  int UndeliveredExitCode = 1;  // when they did not
};

class DialectWriter {
 public:
  virtual ~DialectWriter() = default;

  // The records, each as the bytes the document writes at once. An empty
  // text writes nothing now: a writer whose output is held until the end (the
  // plugins', whose first line must know the whole run) keeps what it is
  // given and gives it all in closing(), fatal() or earlyError().

  // The document's opening.
  virtual std::string opening() = 0;
  // A channel, the `number`th of the run (from 1). Nothing when the dialect
  // leaves a channel of this kind out altogether (it then does not count).
  virtual std::optional<std::string> channel(const Channel& channel, int32_t number) = 0;
  // The error record of a failed read.
  virtual std::string failedRead(const FailedRead& failed) = 0;
  // A measurement group's summary.
  virtual std::string summary(std::string_view text) = 0;
  // An error record inside the open document: the configuration's, not the PLC's.
  virtual std::string error(std::string_view text) = 0;
  // The error record that ends the open document.
  virtual std::string fatal(std::string_view text) = 0;
  // The end of a document that ran its course.
  virtual std::string closing() = 0;
  // A whole document of the error `text` alone, before anything was written;
  // `reason` says more, where the dialect shows it.
  virtual std::string earlyError(std::string_view text, std::string_view reason) = 0;
  // A whole document of a text that the command line asked for (a usage).
  virtual std::string help(std::string_view text) = 0;
  // The last words for the error `text`, as far as the writer knows the run.
  virtual LastWords lastWords(std::string_view text) const = 0;

  // The exit code of a run whose document ended; `failed`: it could not be written whole.
  virtual int exitCode(bool failed) const = 0;
  // Whether the run waits a second after its document (the monitors of the
  // first dialects have long been used to it).
  virtual bool waitsAfterDocument() const = 0;
  // The most channels the dialect's monitor takes from a run.
  virtual int32_t mostChannels() const = 0;
  // What this dialect tells a channel by: two names it gives the same text
  // are one channel to the monitor.
  virtual std::string channelIdentity(std::string_view name) const = 0;

  // The first words of a summing-up line (the profile's description), for a
  // dialect that has one; the command line's ranges, for one that takes them.
  virtual void setTitle(std::string) {}
  // The PLC the run tries ("10.0.0.5 rack 0 slot 2"), for a dialect that
  // names it where the PLC could not be reached.
  virtual void setTarget(std::string) {}
  virtual void setThresholds(std::vector<Threshold>) {}
  // The PLC's address as the profile gives it, for a dialect that shows it.
  virtual void setAddress(std::string) {}
  // Whether the writer holds the whole output until the end (nothing is
  // written before it): its last words are then the whole document of what
  // it has kept so far, and Document::renewLastWords hands them on.
  virtual bool holdsOutput() const { return false; }
  // Whether the run's reasons may go to standard error: not where the
  // monitor takes standard error as part of the value.
  virtual bool speaksOnStandardError() const { return true; }
};

}  // namespace velkast
