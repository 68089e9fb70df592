#include "run/groups.h"

namespace velkast {

namespace {

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

}  // namespace

std::string groupSwitches(std::string_view between, std::string (*each)(std::string_view)) {
  std::string text;
  for (const Group& group : kGroups) {
    if (!text.empty()) text += between;
    text += each ? each(group.Switch) : std::string(group.Switch);
  }
  return text;
}

std::string groupHelp() {
  // "  PduParams     the CPU's PDU limits        Connection  the connection's parameters"
  constexpr std::size_t kFirstSwitch = 14, kFirstHelp = 28, kSecondSwitch = 12;
  std::string text;
  const std::span<const Group> groups(kGroups);
  for (std::size_t i = 0; i < groups.size(); i += 2) {
    text += "  " + padded(groups[i].Switch, kFirstSwitch);
    if (i + 1 < groups.size())
      text += padded(groups[i].Help, kFirstHelp) + padded(groups[i + 1].Switch, kSecondSwitch) +
              std::string(groups[i + 1].Help);
    else
      text += std::string(groups[i].Help);
    text += "\n";
  }
  return text;
}

}  // namespace velkast
