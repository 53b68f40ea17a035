// tarvoctl check, the monitoring systems' plugin (registered with
// RegisterCheckCommand in registry.h), and how its command line's mistakes
// are answered, also those the program's entry finds.
#pragma once

#include <string_view>

namespace tarvo::ctl {

// A wrong check command line: the message on stderr as for every command,
// and "TARVO UNKNOWN - TEXT" on stdout, the line a monitoring system shows.
// Answers UNKNOWN (3).
int CheckUsageError(std::string_view text);

}  // namespace tarvo::ctl
