// The commands that hold records against each other without changing any:
// diff of two records (files, the live encoder, history entries) and the
// audit of every encoder against its files in the database.
#pragma once

#include "config/fleet/fleet_encoders.h"
#include "tools/tarvoctl/commands.h"
#include "tools/tarvoctl/compare_text.h"
#include "tools/tarvoctl/console.h"

namespace tarvo::ctl {

// Unlike the other commands, diff answers as diff(1) does: kExitOk when the
// shown fields are equal, 1 when they differ, 2 for any trouble (a usage
// error as much as a failed read).
int DiffCommand(const Invocation& call);
int AuditCommand(const Invocation& call);

// Reads every record of the encoder, its files being the starting values,
// and holds each read record against its file. What is read goes into the
// history unless `global` keeps none.
int AuditEncoder(const GlobalOptions& global, const fleet::FleetEncoder& encoder, CountingSink& messages,
                 EncoderAudit& audit);

}  // namespace tarvo::ctl
