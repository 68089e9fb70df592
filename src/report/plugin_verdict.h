// What a run of a plugin dialect comes to, for the dialects that give a
// state (the Monitoring Plugins', Checkmk's local check): each reading judged
// by its states and ranges, the worst of them, and the words that sum the
// run up as the Nagios status line gives them after its state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readings.h"
#include "report/range.h"

namespace velkast {

enum class PluginState { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };

// "OK", "WARNING", "CRITICAL", "UNKNOWN".
std::string_view stateName(PluginState state);

// The longest summary of causes a status line holds; the rest are counted.
// The first cause always shows, cut to this length if need be.
inline constexpr std::size_t kLongestCauses = 600;

// The text cut to at most `most` bytes, at a character's start, with "..."
// in place of what was cut.
std::string cutText(std::string text, std::size_t most);

// A channel's value as a text line shows it: the name of a state where its
// values name one (On and Off, the CPU's RUN and STOP), else its number, or
// its text made plugin text.
std::string shownValue(const Channel& channel);

class PluginVerdict {
 public:
  // The ranges a channel is held to: the command line's for its name, else
  // its value line's limits.
  struct Ranges {
    std::optional<Range> Warning;
    std::optional<Range> Critical;
  };
  // The run's state and the words after it in a status line ("Press 3: RUN,
  // PDU 480"); `Notes`: a line for each range of the command line that named
  // no channel of the run.
  struct Outcome {
    PluginState State = PluginState::Unknown;
    std::string Text;
    std::vector<std::string> Notes;
  };

  // The words the status text begins with: the profile's description.
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::string& title() const { return title_; }
  // The PLC the run tries: the status text names it after the title when
  // the PLC could not be reached.
  void setTarget(std::string target) { target_ = std::move(target); }
  // The command line's ranges, by channel name; they go before a value line's limits.
  void setThresholds(std::vector<Threshold> thresholds) { thresholds_ = std::move(thresholds); }
  bool hasThresholds() const { return !thresholds_.empty(); }

  // Judges a channel by its states and ranges, and gives the ranges.
  Ranges channel(const Channel& channel);
  // Judges a failed read: CRITICAL (the PLC's) or UNKNOWN (the configuration's).
  void failedRead(const FailedRead& failed);
  // Judges an error record that is no reading: UNKNOWN.
  void error(std::string_view text);

  // The worst of the states judged (CRITICAL, then WARNING, then UNKNOWN),
  // UNKNOWN too for a range that names no channel of the run; OK sums up
  // the facts (RUN, PDU, connect time, values), else the causes of the state.
  Outcome outcome() const;
  // The words after the state of a run that `text` ended: UNKNOWN.
  std::string unknownText(std::string_view text) const;
  // "TITLE: " + summary ("TITLE (TARGET): " of a PLC that could not be
  // reached), or the summary alone without either; `summary` is plugin text already.
  std::string statusText(std::string_view summary) const;

 private:
  struct Judged {
    PluginState State;
    std::string Cause;  // what made the state, for the status line; empty for OK
  };
  Ranges rangesOf(const Channel& channel) const;

  std::string title_;
  std::string target_;
  bool unreached_ = false;  // a read that found the PLC unreachable was taken
  std::vector<Threshold> thresholds_;
  std::vector<Judged> judged_;      // one a reading
  std::vector<std::string> facts_;  // what an OK status line sums up: RUN, PDU 480, ...
  std::vector<std::string> names_;  // the channels read, their names in UTF-8
  int values_ = 0;                  // the plant's values read
};

}  // namespace velkast
