// The one place a command's output form is chosen: text, JSON (--json) or
// the metrics of the monitoring systems (--format prometheus, on stdout or
// into --output FILE), and the place the metrics are delivered.
#pragma once

#include <string>

#include "tools/tarvoctl/options.h"
#include "tools/tarvoctl/prometheus_text.h"

namespace tarvo::ctl {

enum class OutputForm { kText, kJson, kPrometheus };

// The form --json asks for, for the commands without metrics.
OutputForm ChosenForm(const CommandArguments& arguments);

// The form --json and --format ask for. --format and --output into
// `choice`, or the usage status after its message.
int ReadOutputChoice(const CommandArguments& arguments, OutputChoice& choice);
OutputForm ChosenForm(const CommandArguments& arguments, const OutputChoice& choice);

// The text on stdout, or into the chosen file through a temporary file
// beside it and a rename, so a reader finds the old content or the new one
// and never a part. False after the failure's message on stderr.
bool DeliverOutput(const OutputChoice& choice, const std::string& text);

}  // namespace tarvo::ctl
