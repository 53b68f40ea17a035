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

}  // namespace tarvo::common
