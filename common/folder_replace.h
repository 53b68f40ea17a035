// Putting a whole folder in place at once, so that a reader (or a restore)
// finds the old set or the new one, never a mixture or a part.
#pragma once

#include <filesystem>

namespace tarvo::common {

// Puts the folder `replacement` where `target` is: renamed there when
// `target` is missing, else exchanged with it in one step, after which the
// old folder sits under the name `replacement` had. Answers 0, or the
// system's error number (ENOTSUP where the file system cannot exchange;
// nothing has changed then).
int PutFolderInPlace(const std::filesystem::path& replacement, const std::filesystem::path& target);

// Whether `path` itself leads elsewhere: a symbolic link, or on Windows any
// reparse point (a junction as much as a link), which the standard library
// there does not count as a link. A writer that must stay inside a folder
// refuses such a step. False for a missing path.
bool LeadsElsewhere(const std::filesystem::path& path);

}  // namespace tarvo::common
