// tarvoctl check, the monitoring systems' plugin, and the metrics output the
// fleet commands share with it.
#pragma once

#include <string>
#include <string_view>

#include "tools/tarvoctl/commands.h"
#include "tools/tarvoctl/prometheus_text.h"

namespace tarvo::ctl {

// Exit statuses as monitoring plugins answer them (see CheckState), not as
// the other commands do: a usage error is UNKNOWN.
int CheckCommand(const Invocation& call);
// A wrong check command line: the message on stderr as for every command,
// and "TARVO UNKNOWN - TEXT" on stdout, the line a monitoring system shows.
// Answers UNKNOWN (3).
int CheckUsageError(std::string_view text);

// --format and --output of the command line into `choice`, or the usage
// status after its message.
int ReadOutputChoice(const CommandArguments& arguments, OutputChoice& choice);

// The text on stdout, or into the chosen file through a temporary file
// beside it and a rename, so a reader finds the old content or the new one
// and never a part. False after the failure's message on stderr.
bool DeliverOutput(const OutputChoice& choice, const std::string& text);

}  // namespace tarvo::ctl
