/*
 * Keeps commands sorted by help place as they are added and finds them by name; the one shared
 * list is filled on its first use.
 */
#include "tools/tarvoctl/registry.h"

#include <algorithm>
#include <utility>

namespace tarvo::ctl {

void Registry::Add(Command command) {
  // upper_bound inserts behind commands of an equal place, so those keep the order they were added
  // in.
  const auto at = std::upper_bound(commands_.begin(), commands_.end(), command.place,
                                   [](HelpPlace place, const Command& other) { return place < other.place; });
  commands_.insert(at, std::move(command));
}

const Command* Registry::Find(std::string_view name) const {
  const auto found = std::find_if(commands_.begin(), commands_.end(),
                                  [name](const Command& command) { return command.name == name; });
  // The pointer leads into the vector, so a later Add can make it invalid.
  return found != commands_.end() ? &*found : nullptr;
}

const Registry& AllCommands() {
  static const Registry registry = [] {
    Registry all;
    RegisterRecordCommands(all);
    RegisterClockCommands(all);
    RegisterScheduleCommands(all);
    RegisterCompareCommands(all);
    RegisterCheckCommand(all);
    RegisterHistoryCommand(all);
    RegisterSetupCommands(all);
    return all;
  }();
  return registry;
}

}  // namespace tarvo::ctl
