// Temporary files and folders carry the id of the process writing them
// (".NAME.tmp-PID-N", or ".tmp-PID-N"), so that what a killed run left
// behind can be told from what a live one is still writing, and cleaned the
// next time anyone writes there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::common {

// ".`name`.tmp-PID-N" for this process, `name` empty giving ".tmp-PID-N".
std::string TemporaryName(std::string_view name, unsigned counter);

// The process id in a name TemporaryName makes; nothing for any other name.
std::optional<long> TemporaryOwner(std::string_view name);

// This process's id.
long CurrentProcessId();

// Whether process `pid` still runs on this machine (one of another user
// counts as running).
bool ProcessAlive(long pid);

// Removes from `folder` (not below it) every temporary file or folder whose
// owner no longer runs: a folder with what is in it, a symbolic link as the
// link. Never touches another live process's, nor any other name. Answers
// how many it removed; a folder that cannot be read removes nothing.
int RemoveLeftovers(const std::filesystem::path& folder);

}  // namespace tarvo::common
