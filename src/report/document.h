// The monitor document of a run, in its dialect: the one place that writes
// it. It asks the run's DialectWriter for each record's bytes and writes
// them at once, one write a record, to standard output; it keeps how far the
// document is written (its phase), the channel count and whether a write
// failed (then nothing more is written), and it keeps the process's last
// words in step with the writer (for a writer that holds its output, with
// the records it has kept, as far as they fit, each time the run asks).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "readings.h"
#include "report/dialect.h"
#include "report/dialect_writer.h"
#include "report/range.h"

namespace velkast {

class Document {
 public:
  // A document not begun, in the default dialect (PRTG's), to `output` (standard output
  // in the product; tests give a file).
  explicit Document(platform::FileHandle output);

  // The dialect of all that follows, and for one that takes them the command
  // line's ranges; set before anything is written. The last words follow it.
  void setDialect(Dialect dialect, std::vector<Threshold> thresholds = {});
  // Where the document goes from now on, in place of the output it was made
  // with; set before anything is written. The last words follow it.
  void setOutput(platform::FileHandle output);
  // The words the process ends with for each ending (their error text in the
  // dialect's record, and the trace line "SPS " + text), kept in step with
  // the dialect and the title from now on.
  void setLastWords(std::vector<std::pair<platform::Ending, std::string>> words);
  // For a dialect that sums the run up in one line: its first words (the
  // profile's description), and the PLC the run tries, which it names when
  // the PLC could not be reached.
  void setTitle(std::string title, std::string target = {});
  // The PLC's address, for a dialect that shows it.
  void setAddress(std::string address);

  platform::DocumentPhase phase() const { return phase_; }
  // Whether a record could not be written.
  bool failed() const { return failed_; }
  // The channels the run may still show, as the dialect's monitor takes them.
  int32_t channelRoom() const { return writer_->mostChannels() - channelCount_; }
  // The most channels the dialect's monitor takes from a run.
  int32_t mostChannels() const { return writer_->mostChannels(); }
  // What the dialect tells a channel `name` by (DialectWriter::channelIdentity).
  std::string channelIdentity(std::string_view name) const { return writer_->channelIdentity(name); }
  // The exit code of a run whose document ended.
  int exitCode() const { return writer_->exitCode(failed_); }
  // Whether the run waits a second after a document that ran its course.
  bool waitsAfterDocument() const { return writer_->waitsAfterDocument(); }
  // Whether the run's reasons may go to standard error (DialectWriter::speaksOnStandardError).
  bool speaksOnStandardError() const { return writer_->speaksOnStandardError(); }

  // A complete error document of its own; the run ends after it. A dialect
  // that shows it gives `reason` too (the others leave it to standard error).
  void writeEarlyError(std::string_view text, std::string_view reason = {});
  // A usage or a version that the command line asked for, as the whole document.
  void writeHelp(std::string_view text);
  // Opens the document.
  void writeHeader();
  // A reading: its channel, or the error record of its failed read.
  void writeReading(const Reading& reading);
  // One channel, counted unless the dialect leaves it out.
  void writeChannel(const Channel& channel);
  // The summary text of a measurement group.
  void writeSummary(std::string_view text);
  // An error record inside the open document.
  void writeError(std::string_view text);
  // An error record that also ends the document.
  void writeFatalError(std::string_view text);
  // Closes the document.
  void writeFooter();
  // For a writer that holds its output until the end: the last words from
  // now on hold every record it has kept, for each ending whose words fit
  // the platform's room (the others keep the words they had). The run asks
  // after each group: each renewal makes the whole document once an ending.
  void renewLastWords() const;

 private:
  // Writes one record at once, and the phase it leaves the document in
  // (an empty record only when it moves the phase).
  void emit(const std::string& record, platform::DocumentPhase after);
  // Hands the platform the last words of every ending set, as the writer
  // gives them now; with `onlyWhatFits`, of each ending whose words fit the
  // platform's room (the others keep the words they had).
  void armLastWords(bool onlyWhatFits = false) const;

  platform::FileHandle output_;
  std::unique_ptr<DialectWriter> writer_;
  std::vector<std::pair<platform::Ending, std::string>> lastWords_;  // each ending's error text
  platform::DocumentPhase phase_ = platform::DocumentPhase::NotStarted;
  int32_t channelCount_ = 0;  // channels written so far
  bool failed_ = false;
};

}  // namespace velkast
