// The output of a run in the Monitoring Plugins' dialect (Nagios, Icinga,
// Checkmk, NSClient++), as their guidelines want it: a first line that names
// the worst state and what caused it, then " | " and performance data for
// every channel; then long output, one line for each channel and each error
// record. Text in UTF-8 without control bytes or "|", lines ended by LF, the
// whole under 8 KB, the first line with the status included. The state is also the exit code: 0 OK, 1 WARNING,
// 2 CRITICAL, 3 UNKNOWN.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readings.h"

namespace velkast {

enum class PluginState { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };

// The most bytes a plugin's whole output takes: Nagios 4 cuts it at 8192.
inline constexpr std::size_t kMostPluginBytes = 8000;

class PluginOutput {
 public:
  // The words the first line begins its summary with: the profile's description.
  void setTitle(std::string title) { title_ = std::move(title); }
  // The command line's ranges, by channel name; they go before a value line's limits.
  void setThresholds(std::vector<Threshold> thresholds) { thresholds_ = std::move(thresholds); }

  // Takes a reading, judged: a channel by its kind and its ranges, a failed
  // read as CRITICAL (the PLC's) or UNKNOWN (the configuration's).
  void add(const Reading& reading);
  // Takes an error record that is no reading: what is not the PLC's fault (UNKNOWN).
  void addError(std::string_view text);

  // The output of a run that read what it could, and its state: the worst of
  // its readings' (CRITICAL, then WARNING, then UNKNOWN), UNKNOWN too for a
  // range of the command line that names no channel of the run.
  std::string whole(PluginState& state) const;

  // The output of a run that `text` ended before its end (an early error, a
  // fault, the deadline): UNKNOWN, with `more` (a reason) and what was read
  // so far as long output.
  std::string unknown(std::string_view text, std::string_view more = {}) const;

 private:
  struct Judged {
    PluginState State;
    std::string Cause;  // what made the state, for the first line; empty for OK
  };
  // The ranges a channel is held to: the command line's for its name, else
  // its value line's limits.
  struct Ranges {
    std::optional<Range> Warning;
    std::optional<Range> Critical;
  };
  Ranges rangesOf(const Channel& channel) const;
  static Judged judge(const Channel& channel, const Ranges& ranges);
  // The whole output: "S7 STATE - TITLE: SUMMARY | PERFDATA", then `lines`,
  // within the plugin's bytes: performance data that the first line has no
  // room for is left out, the first whole, and a line says how much; so are
  // the last lines. `summary` and `lines` are plugin text already.
  std::string output(PluginState state, std::string_view summary, std::vector<std::string> lines) const;

  std::string title_;
  std::vector<Threshold> thresholds_;
  std::vector<std::string> perfData_;  // one entry a channel
  std::vector<std::string> lines_;     // the long output
  std::vector<Judged> judged_;         // one a reading
  std::vector<std::string> facts_;     // what an OK first line sums up: RUN, PDU 480, ...
  std::vector<std::string> names_;     // the channels read, their names in UTF-8
  int values_ = 0;                     // the plant's values read
};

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
std::string perfDataOf(const Channel& channel, const std::optional<Range>& warning,
                       const std::optional<Range>& critical);

// A range in the guidelines' syntax: "10", "10:", "~:10", "10:20", "@10:20".
std::string rangeText(const Range& range);

}  // namespace velkast
