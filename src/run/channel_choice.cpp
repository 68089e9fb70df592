#include "run/channel_choice.h"

#include <algorithm>

namespace velkast {

namespace {

// The name of a value line's channel: its value's, or the label of a line that cannot be read.
const std::string& lineName(const ValueLine& line) { return line.Value ? line.Value->Name : line.Label; }

}  // namespace

ChannelChoice::ChannelChoice(const std::vector<std::string>& names, Identity identity)
    : identity_(std::move(identity)), names_(names) {
  for (const std::string& name : names) chosen_.push_back(identity_(name));
}

bool ChannelChoice::takes(std::string_view name) const {
  return all() || std::find(chosen_.begin(), chosen_.end(), identity_(name)) != chosen_.end();
}

bool ChannelChoice::takesAny(const std::vector<GroupChannel>& channels) const {
  return all() || std::any_of(channels.begin(), channels.end(), [&](const GroupChannel& one) { return takes(one.Name); });
}

Result<void> ChannelChoice::narrow(const std::vector<GroupChannel>& groupChannels, std::vector<ValueLine>& lines,
                                   bool valuesRead) const {
  if (all()) return {};
  std::vector<std::string> known;
  for (const GroupChannel& channel : groupChannels) known.push_back(identity_(channel.Name));
  if (valuesRead)
    for (const ValueLine& line : lines) known.push_back(identity_(lineName(line)));
  for (std::size_t i = 0; i < chosen_.size(); ++i) {
    if (std::find(known.begin(), known.end(), chosen_[i]) == known.end())
      return Failure{"Error: --channel " + names_[i] + " names no channel of this run", {}};
  }
  std::erase_if(lines, [&](const ValueLine& line) { return !takes(lineName(line)); });
  return {};
}

}  // namespace velkast
