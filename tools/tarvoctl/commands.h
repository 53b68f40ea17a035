// The commands of tarvoctl. Each answers the exit status: kExitOk,
// kExitFailure after the one message of the failure on stderr, or kExitUsage
// after a usage message.
#pragma once

#include "tools/tarvoctl/options.h"

namespace tarvo::ctl {

struct Invocation {
  const GlobalOptions& global;
  const CommandArguments& arguments;
};

int ReadDeviceCommand(const Invocation& call);
int WriteDeviceCommand(const Invocation& call);
int ReadPresetCommand(const Invocation& call);
int WritePresetCommand(const Invocation& call);
int GetClockCommand(const Invocation& call);
int SetClockCommand(const Invocation& call);
int DynCommand(const Invocation& call);
int BackupCommand(const Invocation& call);
int RestoreCommand(const Invocation& call);
int DecodeCommand(const Invocation& call);
int PingCommand(const Invocation& call);
int SendAssignmentsCommand(const Invocation& call);
int DetectSpeedCommand(const Invocation& call);

}  // namespace tarvo::ctl
