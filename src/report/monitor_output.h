// The monitor document in the run's dialect, written to standard output as
// the run goes, one write per record: PRTG's EXE/XML, Orion's Message./
// Statistic. pairs, or ConText. lines. In the Monitoring Plugins' dialect
// (report/plugin_output.h), whose first line must name the whole run's
// state, the records are gathered and the output written once, at the end.
// In the first three every line ends with CR LF, and no
// text breaks its line: in Orion and ConText a CR or LF inside a text (from
// the PLC, or from an argument) becomes a blank, in PRTG's XML every control
// byte does. A record that cannot be written marks the document failed, and
// nothing more is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "readings.h"
#include "report/plugin_output.h"
#include "run_state.h"

namespace velkast {

class MonitorOutput {
 public:
  // A document not begun, in the Prtg dialect, to `output` (standard output
  // in the product; tests give a file).
  explicit MonitorOutput(platform::FileHandle output) : output_(output) {}

  // The dialect of all that follows; fixed before anything is written.
  void setDialect(Dialect dialect) { dialect_ = dialect; }
  Dialect dialect() const { return dialect_; }
  platform::DocumentPhase phase() const { return phase_; }
  // Whether a record could not be written.
  bool failed() const { return failed_; }
  // The channels written so far, in every dialect.
  int32_t channelCount() const { return channelCount_; }
  // What this dialect tells a channel by, for a channel `name`: two names
  // it gives the same text are one channel to the monitor. PRTG's channel
  // text; Orion's and ConText's key; the plugins' label, whatever its case.
  std::string channelIdentity(std::string_view name) const;

  // The exit code of a run whose document ended: 0, or in the plugins'
  // dialect the state of the output; when it could not be written 1, or in
  // the plugins' dialect UNKNOWN, as their table has it.
  int exitCode() const {
    if (dialect_ == Dialect::Nagios) return failed_ ? static_cast<int>(PluginState::Unknown) : static_cast<int>(state_);
    return failed_ ? 1 : 0;
  }

  // For the plugins' dialect: the first words of its status line (the
  // profile's description), and the command line's ranges for channels.
  void setTitle(std::string title) { plugin_.setTitle(std::move(title)); }
  void setThresholds(std::vector<Threshold> thresholds) { plugin_.setThresholds(std::move(thresholds)); }

  // Hands the platform the words that end the document with the error
  // `text` in this dialect, for when the process must end for `ending`
  // outside the run's steps: an early error document before the header, the
  // fatal record while the document is open, nothing once it is complete;
  // and the trace line "SPS " + text. Called again once the dialect is known.
  void setLastWords(platform::Ending ending, std::string_view text) const;

  // A complete error document of its own; the run ends after it. The
  // plugins' dialect shows `reason` too (the others leave it to standard error).
  void writeEarlyError(std::string_view text, std::string_view reason = {});
  // A plugin's usage or version, which it prints on asking, as the whole output.
  void writeHelp(std::string_view text);
  // Opens the document (a line only in Prtg).
  void writeHeader();
  // A reading: its channel, or the error record of its failed read.
  void writeReading(const Reading& reading);
  // One channel. Counts it in every dialect; Orion shows only the first ten
  // of a run, as Orion's script monitors take no more.
  void writeChannel(const Channel& channel);
  // The summary text of a measurement group, trimmed.
  void writeSummary(std::string_view text);
  // An error record inside the open document, trimmed.
  void writeError(std::string_view text);
  // An error record that also ends the document, trimmed.
  void writeFatalError(std::string_view text);
  // Closes the document.
  void writeFooter();

 private:
  // Writes one record at once, and the phase it leaves the document in.
  void emit(const std::string& record, platform::DocumentPhase after);

  platform::FileHandle output_;
  Dialect dialect_ = Dialect::Prtg;
  PluginOutput plugin_;                        // the plugins' dialect: what the run read so far
  PluginState state_ = PluginState::Unknown;   // the plugins' dialect: the state of the output written
  platform::DocumentPhase phase_ = platform::DocumentPhase::NotStarted;
  int32_t channelCount_ = 0;  // channels written so far, in every dialect
  bool failed_ = false;
};

// The Orion and ConText key of a channel name: blank / \ [ ] * ( ) : become "_".
std::string channelKey(std::string_view name);


}  // namespace velkast
