// tarvoctl history: what was read from and sent to one encoder.
#pragma once

#include "tools/tarvoctl/commands.h"

namespace tarvo::ctl {

int HistoryCommand(const Invocation& call);

}  // namespace tarvo::ctl
