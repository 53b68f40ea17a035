// The active preset alone (set-active-preset) and the encoders' preset plans
// (schedule add, list, remove and apply).
#pragma once

#include "tools/tarvoctl/commands.h"

namespace tarvo::ctl {

int SetActivePresetCommand(const Invocation& call);
int ScheduleCommand(const Invocation& call);

}  // namespace tarvo::ctl
