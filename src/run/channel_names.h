// A run's channel names, unique as the run's dialect shows them: a monitor
// tells channels apart by what it sees (PRTG by the channel's XML text, the
// plugins by a label whatever its letter case), so two names it would take
// for one would merge two channels, or hold one to another's limits.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plc_value.h"

namespace velkast {

// A channel of a measurement group the run reads, and the group's switch.
struct GroupChannel {
  std::string_view Name;
  std::string_view Group;
};

// Refuses each value line whose name the dialect shows (`shownAs`) as it
// shows a channel of a group the run reads ("NAME PLC Status is a channel of
// PlcStatus already") or an earlier value line's ("NAME Tank is line 8's
// already"). Lines already refused take no name. Linear in the lines.
void refuseRepeatedNames(std::vector<ValueLine>& lines, const std::vector<GroupChannel>& groupChannels,
                         const std::function<std::string(std::string_view)>& shownAs);

}  // namespace velkast
