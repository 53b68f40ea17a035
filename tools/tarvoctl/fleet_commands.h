// The commands over every encoder of the database (--all), and the backup of
// one encoder they share with the single-encoder backup.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "config/device/operations.h"
#include "tools/tarvoctl/commands.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/target.h"

namespace tarvo::ctl {

// Reads every record first and writes the files only once all are read.
int BackupOne(const GlobalOptions& global, const Target& target, const std::filesystem::path& folder,
              CountingSink& messages, const std::string& log_prefix = {});

int BackupAll(const Invocation& call, const std::filesystem::path& folder);
int GetClockAll(const Invocation& call);
// `fixed` is the time given on the command line; without it every encoder
// gets the PC's time of its own moment.
int SetClockAll(const Invocation& call, const std::optional<device::ClockValues>& fixed, int offset_code);

}  // namespace tarvo::ctl
