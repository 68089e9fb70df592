// The channels a plugin's command line chose (--channel NAME): the run reads
// and reports only those, and a monitor judges the run by them alone. Names
// are compared as the run's dialect tells channels apart.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plc_value.h"
#include "result.h"
#include "run/channel_names.h"

namespace velkast {

class ChannelChoice {
 public:
  using Identity = std::function<std::string(std::string_view)>;

  // Every channel.
  ChannelChoice() = default;
  // Only the channels `names` name, as `identity` tells them apart; none: every channel.
  ChannelChoice(const std::vector<std::string>& names, Identity identity);

  bool all() const { return chosen_.empty(); }
  // Whether the channel `name` is one of those chosen.
  bool takes(std::string_view name) const;
  // Whether a group with these channels is read: one of them is chosen.
  bool takesAny(const std::vector<GroupChannel>& channels) const;

  // Checks the choice against the run's channels, the groups' and, when
  // `valuesRead`, the value lines' (a line that cannot be read by its label):
  // fails with the first chosen name that is none of them. Then leaves in
  // `lines` only the chosen.
  Result<void> narrow(const std::vector<GroupChannel>& groupChannels, std::vector<ValueLine>& lines,
                      bool valuesRead) const;

 private:
  Identity identity_;
  std::vector<std::string> names_;   // as given, for the failure's text
  std::vector<std::string> chosen_;  // their identities
};

}  // namespace velkast
