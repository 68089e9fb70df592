// The Monitoring Plugins' dialect (Nagios, Icinga, Checkmk, NSClient++), as
// their guidelines want a plugin's output: a first line that names the worst
// state and what caused it, then " | " and performance data for every
// channel; then long output, one line for each channel and each error
// record. Text in UTF-8 without control characters or "|", lines ended by
// LF, the whole within kMostPluginBytes, the first line included. The first
// line must know the whole run, so the output is held and written once, at
// the end. The state is also the exit code: 0 OK, 1 WARNING, 2 CRITICAL, 3
// UNKNOWN.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readings.h"
#include "report/dialect_writer.h"
#include "report/plugin_verdict.h"
#include "report/range.h"

namespace velkast {

// The most bytes a plugin's whole output takes: Nagios 4 cuts it at 8192.
inline constexpr std::size_t kMostPluginBytes = 8000;

class PluginWriter final : public DialectWriter {
 public:
  // Nothing is written before the end.
  std::string opening() override { return {}; }
  // Takes a channel, judged by its states and its ranges; a text value has
  // a line of its own, and no performance data.
  std::optional<std::string> channel(const Channel& channel, int32_t number) override;
  // Takes a failed read, judged: CRITICAL (the PLC's) or UNKNOWN (the configuration's).
  std::string failedRead(const FailedRead& failed) override;
  // The status line sums up the run instead.
  std::string summary(std::string_view) override { return {}; }
  // Takes an error record that is no reading: what is not the PLC's fault (UNKNOWN).
  std::string error(std::string_view text) override;
  // The whole output of a run that `text` ended before its end: UNKNOWN,
  // with what was read so far as long output.
  std::string fatal(std::string_view text) override;
  // The whole output of a run that read what it could: the worst of its
  // readings' states (CRITICAL, then WARNING, then UNKNOWN), UNKNOWN too for
  // a range of the command line that names no channel of the run.
  std::string closing() override;
  // The whole output of an early error: UNKNOWN, and `reason` as long output.
  std::string earlyError(std::string_view text, std::string_view reason) override;
  // The usage or the version: OK.
  std::string help(std::string_view text) override;
  LastWords lastWords(std::string_view text) const override;

  // 0 to 3 by the state of the output written; UNKNOWN when it could not be.
  int exitCode(bool failed) const override {
    return failed ? static_cast<int>(PluginState::Unknown) : static_cast<int>(state_);
  }
  // A plugin's monitor waits for no one.
  bool waitsAfterDocument() const override { return false; }
  // Nothing is written before the end.
  bool holdsOutput() const override { return true; }
  int32_t mostChannels() const override { return 50; }
  // Its label, whatever its letter case.
  std::string channelIdentity(std::string_view name) const override;

  // The words the first line begins its summary with: the profile's description.
  void setTitle(std::string title) override { verdict_.setTitle(std::move(title)); }
  // The PLC the run tries: the first line names it when the PLC could not be reached.
  void setTarget(std::string target) override { verdict_.setTarget(std::move(target)); }
  // The command line's ranges, by channel name; they go before a value line's limits.
  void setThresholds(std::vector<Threshold> thresholds) override { verdict_.setThresholds(std::move(thresholds)); }

 private:
  // The whole output: "S7 STATE - " + `text`, " | " and the performance
  // data, then `lines`, within `most` bytes: performance data that the
  // first line has no room for is left out, the first whole, and a line says
  // how much; so are the last lines. `text` and `lines` are plugin text already.
  std::string output(PluginState state, std::string_view text, std::vector<std::string_view> lines,
                     std::size_t most = kMostPluginBytes) const;
  // The output of a run that `text` ended before its end, with `more` (a reason) first in the long output.
  std::string unknown(std::string_view text, std::string_view more = {}, std::size_t most = kMostPluginBytes) const;

  PluginVerdict verdict_;
  std::vector<std::string> perfData_;  // one entry a channel
  std::vector<std::string> lines_;     // the long output
  PluginState state_ = PluginState::Unknown;  // the state of the output given
};

std::unique_ptr<DialectWriter> makePluginWriter();

// A text as plugin output holds it: UTF-8 (bytes that are no UTF-8 read in
// the PC's ANSI code page), each control byte a blank, each "|" a "/".
std::string pluginText(std::string_view text);

// A channel's performance-data label before it is quoted: plugin text with
// each "=" made "_".
std::string perfLabel(std::string_view name);

// What a monitor of the plugins tells a channel by: its label, whatever its
// letter case.
std::string labelIdentity(std::string_view name);

// The performance data of one channel: 'label'=value[UOM];[warn];[crit],
// the label quoted with a quote in it doubled and "=" made "_", the unit only
// when the guidelines know it (s, ms, %, B and the like; others are left out,
// not made up), the ranges in their syntax; empty trailing fields dropped.
// Not for a text value.
std::string perfDataOf(const Channel& channel, const std::optional<Range>& warning,
                       const std::optional<Range>& critical);

// A range in the guidelines' syntax: "10", "10:", "~:10", "10:20", "@10:20".
std::string rangeText(const Range& range);

}  // namespace velkast
