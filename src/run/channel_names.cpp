#include "run/channel_names.h"

#include <unordered_map>

namespace velkast {

void refuseRepeatedNames(std::vector<ValueLine>& lines, const std::vector<GroupChannel>& groupChannels,
                         const std::function<std::string(std::string_view)>& shownAs) {
  // What each name the run has so far is shown as: the group's channel, or the line that took it.
  struct Taker {
    std::string_view Group;  // empty for a value line
    int Line = 0;
  };
  std::unordered_map<std::string, Taker> taken;
  for (const GroupChannel& channel : groupChannels) taken.emplace(shownAs(channel.Name), Taker{channel.Group, 0});
  for (ValueLine& line : lines) {
    if (!line.Value) continue;
    const auto [earlier, isNew] = taken.emplace(shownAs(line.Value->Name), Taker{{}, line.Number});
    if (isNew) continue;
    const Taker& taker = earlier->second;
    line.Problem = "NAME " + line.Value->Name +
                   (taker.Group.empty() ? " is line " + std::to_string(taker.Line) + "'s already"
                                        : " is a channel of " + std::string(taker.Group) + " already");
    line.Value.reset();
  }
}

}  // namespace velkast
