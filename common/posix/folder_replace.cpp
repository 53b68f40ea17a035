/*
 * Renames a prepared folder onto its target in one atomic step, or swaps the two when the target
 * already exists.
 */
#include "common/folder_replace.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>

namespace tarvo::common {

int PutFolderInPlace(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EEXIST) {
    return errno == EINVAL || errno == ENOSYS ? ENOTSUP : errno;
  }
  // Afterwards the old folder lies under `replacement`; it is not removed here.
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    return 0;
  }
  return errno == EINVAL || errno == ENOSYS ? ENOTSUP : errno;
}

}  // namespace tarvo::common
