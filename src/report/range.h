// The Monitoring Plugins' ranges: what the command line holds a channel to.
#pragma once

#include <optional>
#include <string>

namespace velkast {

// A range of the Monitoring Plugins' threshold syntax: a value alerts when it
// lies outside [Start, End], or inside it for a range written with "@".
struct Range {
  double Start = 0;
  double End = 0;
  bool Inside = false;
  bool alerts(double value) const {
    const bool within = value >= Start && value <= End;
    return Inside ? within : !within;
  }
};

// The warning and critical ranges that the command line holds a channel to,
// by the channel's name.
struct Threshold {
  std::string Channel;
  std::optional<Range> Warning;
  std::optional<Range> Critical;
};

}  // namespace velkast
